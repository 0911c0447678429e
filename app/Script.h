#pragma once

#include <cstddef>
#include <iosfwd>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace ui {
class TouchDriver;
}

namespace velmo {

// Runs a script of device commands (see the help text) against the screen.
class Script
{
public:
    Script(ui::TouchDriver& driver, float scale);

    // Where "shot" writes its pictures (the current folder unless set).
    void setShotsFolder(std::string folder) { m_shots = std::move(folder); }

    // The most a script holds, and its longest line: a script is a test, so anything longer is a mistake (a
    // device, an endless input) and is refused before anything runs.
    static constexpr std::size_t MaxBytes = std::size_t(1) << 20;
    static constexpr std::size_t MaxLineBytes = 64 * 1024;

    // Reads the script of the file, or of standard input for "-", within the bounds, and checks it as read
    // does. A path is read only when it names a regular file, and never waited for: a folder, a pipe or a
    // device is refused at once.
    bool load(const std::string& path, std::string& message);
    // Checks each line's command and arguments of the whole script, running nothing: a mistake found
    // halfway through a run would leave the steps before it done. False with a message naming the first
    // mistake's line.
    bool read(std::string_view text, std::string& message);
    // Runs the script read. The exit status: 0 done, 1 a step could not be done, 2 a mistake in the script.
    int run(std::ostream& out, std::ostream& err);
    // One line; false stops the script with `status` and `message`.
    bool runLine(const std::string& line, std::ostream& out, int& status, std::string& message);

private:
    // Moves the device's clock by at most `limit` and gives the time moved: to the next timer when
    // nothing else can arrive, else by `busyStep`, then looks for `look` real seconds for what came back.
    double step(double limit, double busyStep, double look);
    void wait(double seconds);
    // Lets a running transition, and the one its end brings on, finish before a touch.
    void waitForStillScreen();
    // False when nothing showed `text` in time.
    bool await(const std::string& text);

    ui::TouchDriver& m_driver;
    std::string m_shots = ".";
    float m_scale;
    std::vector<std::string> m_lines;
    // runLine checks its line and stops before acting.
    bool m_checking = false;
};

} // namespace velmo
