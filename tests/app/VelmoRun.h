#pragma once

// Runs the velmo binary as a user runs it from a shell, in a fresh home, and keeps what it printed.
#include "board/BoardSettings.h"
#include "foundation/FileManager.h"
#include "graphics/Image.h"
#include "testing/TemporaryHome.h"
#include "uikit/Image.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <fstream>
#include <ostream>
#include <spawn.h>
#include <sstream>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <utility>
#include <vector>

struct VelmoRun
{
    int status = -1;
    std::string out;
    std::string err;
    std::size_t peakBytes = 0; // the largest resident size of the run's processes
};

// The store page that the board's web tiles open and its share button shares, as this build sets it.
inline std::string storePage()
{
    return BoardSettings().storePage;
}

// The store page escaped as a query value, as the services receive it.
inline std::string escapedStorePage()
{
    BoardSettings settings;
    return "http%3A%2F%2F" + settings.storeHost + "%2Fapp%2Fvelmo%2Fid" +
           std::to_string(settings.storeIdentifier) + "%3Fmt%3D8";
}

// Runs a shell command whose standard error goes to the file `errors`: what it printed, its status, and
// the peak resident size of the shell and what it ran.
inline VelmoRun runCommand(const std::string& command, const std::string& errors)
{
    VelmoRun run;
    int out[2];
    if (::pipe2(out, O_CLOEXEC) != 0)
        return run;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
    const char* arguments[] = {"sh", "-c", command.c_str(), nullptr};
    pid_t pid = -1;
    int spawned =
        posix_spawn(&pid, "/bin/sh", &actions, nullptr, const_cast<char* const*>(arguments), environ);
    posix_spawn_file_actions_destroy(&actions);
    ::close(out[1]);
    if (spawned != 0) {
        ::close(out[0]);
        return run;
    }
    char buffer[4096];
    for (ssize_t n; (n = ::read(out[0], buffer, sizeof buffer)) != 0;) {
        if (n > 0)
            run.out.append(buffer, static_cast<std::size_t>(n));
        else if (errno != EINTR)
            break;
    }
    ::close(out[0]);
    int status = 0;
    rusage usage{};
    while (::wait4(pid, &status, 0, &usage) < 0 && errno == EINTR) {
    }
    run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    // Of the shell and of every process it waited for, velmo among them; kilobytes on Linux.
    run.peakBytes = static_cast<std::size_t>(usage.ru_maxrss) * 1024;
    std::ifstream file(errors);
    std::stringstream text;
    text << file.rdbuf();
    run.err = text.str();
    return run;
}

// Runs velmo with the arguments (already quoted for the shell) in the home's "device" folder, or in the
// device folder given; the launcher (limits that velmo inherits, an environment, a time limit, a pipe's
// writer) comes before velmo.
inline VelmoRun velmo(const testkit::TemporaryHome& home, const std::string& arguments,
                      const std::string& device = "", const std::string& launcher = "")
{
    std::string errors = home.file("stderr.txt");
    std::string command = launcher;
    command += " '";
    command += VELMO_BINARY;
    command += "' --home '";
    command += device.empty() ? home.file("device") : device;
    command += "' ";
    command += arguments;
    command += " 2>'";
    command += errors;
    command += "'";
    return runCommand(command, errors);
}

// What each "dump" of a run printed: every dump starts with the application's window.
inline std::vector<std::string> dumps(const std::string& out)
{
    std::vector<std::string> screens;
    std::istringstream lines(out);
    for (std::string line; std::getline(lines, line);) {
        if (line.rfind("UIWindow ", 0) == 0 || screens.empty())
            screens.emplace_back();
        screens.back() += line;
        screens.back() += '\n';
    }
    return screens;
}

// The device's settings file "settings.plist" in the home, with these keys and values: texts, unless a
// value is already a property-list element. Gives the file's path.
inline std::string settingsFile(const testkit::TemporaryHome& home,
                                const std::vector<std::pair<std::string, std::string>>& values)
{
    std::string plist = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\">\n<dict>";
    for (const auto& [key, value] : values) {
        plist += "<key>";
        plist += key;
        plist += "</key>";
        if (!value.empty() && value.front() == '<') {
            plist += value;
        } else {
            plist += "<string>";
            plist += value;
            plist += "</string>";
        }
    }
    plist += "</dict>\n</plist>\n";
    std::string path = home.file("settings.plist");
    EXPECT_TRUE(ns::FileManager::writeAtomically(path, plist));
    return path;
}

// Writes the script's text to the file of that name in the home and gives velmo's option naming it.
inline std::string scriptOption(const testkit::TemporaryHome& home, const std::string& name,
                                const std::string& text)
{
    std::string path = home.file(name);
    EXPECT_TRUE(ns::FileManager::writeAtomically(path, text));
    std::string option = "--script '";
    option += path;
    option += "'";
    return option;
}

// How a script is run: velmo gets "--config FILE OPTIONS --shots FOLDER --script FILE", each part only
// when asked for.
struct ScriptRun
{
    std::string config{};  // the settings file; none when empty
    std::string options{}; // further options, already quoted for the shell
    bool shots = false;    // pictures go to the home's "shots" folder
    std::string name = "share.script";
    std::string device{};   // the device's folder; none: the home's "device" folder
    std::string launcher{}; // what comes before velmo on its command line, such as fileSizeLimit()
};

// The shell commands that keep velmo from writing any file beyond `bytes` (a multiple of 512): a write
// past it fails with "File too large" instead of ending the process, so that a write fails even for the
// superuser.
inline std::string fileSizeLimit(std::size_t bytes)
{
    // POSIX counts the limit in blocks of 512 bytes.
    return "ulimit -f " + std::to_string(bytes / 512) + " && trap '' XFSZ && ";
}

// Runs velmo on the script's text, written to a file in the home.
inline VelmoRun runScript(const testkit::TemporaryHome& home, const std::string& text,
                          const ScriptRun& how = {})
{
    std::string arguments;
    if (!how.config.empty()) {
        arguments += "--config '";
        arguments += how.config;
        arguments += "' ";
    }
    if (!how.options.empty()) {
        arguments += how.options;
        arguments += " ";
    }
    if (how.shots) {
        std::string shots = home.file("shots");
        EXPECT_TRUE(ns::FileManager::createDirectoryAtPath(shots, true));
        arguments += "--shots '";
        arguments += shots;
        arguments += "' ";
    }
    arguments += scriptOption(home, how.name, text);
    return velmo(home, arguments, how.device, how.launcher);
}

// A colour of a picture, each part from 0 to 255.
struct Colour
{
    int red = 0, green = 0, blue = 0;

    int brightness() const { return (red + green + blue) / 3; }
    // The blue of a done button, a selected row or the keyboard's caret.
    bool isBlue() const { return blue > red + 80; }
    // The dark blue of an alert's box.
    bool isNavy() const { return blue > red + 40 && brightness() < 90; }
};

inline std::ostream& operator<<(std::ostream& out, const Colour& colour)
{
    return out << "rgb(" << colour.red << ", " << colour.green << ", " << colour.blue << ")";
}

// The picture NAME.png that a script's "shot NAME" wrote into the home's "shots" folder.
class Shot
{
public:
    Shot(const testkit::TemporaryHome& home, const std::string& name)
        : m_image(ui::Image::imageWithContentsOfFile(home.file("shots/" + name + ".png")))
    {
    }

    // Whether the picture could be read and is the whole screen, 320 by 480 points.
    bool isScreen() const
    {
        return m_image && m_image->CGImage()->width() == 320 && m_image->CGImage()->height() == 480;
    }
    // The colour at the point; black outside the picture.
    Colour at(std::size_t x, std::size_t y) const
    {
        if (!isScreen() || x >= 320 || y >= 480)
            return {};
        uint8_t rgba[4];
        m_image->CGImage()->pixelBytes(x, y, rgba);
        return {rgba[0], rgba[1], rgba[2]};
    }

private:
    ns::Ref<ui::Image> m_image;
};

// How many pixels of `rows` whole rows differ between the picture `a` from row `fromA` on and the picture
// `b` from row `fromB` on.
inline std::size_t differingPixels(const Shot& a, std::size_t fromA, const Shot& b, std::size_t fromB,
                                   std::size_t rows)
{
    std::size_t differing = 0;
    for (std::size_t y = 0; y < rows; ++y) {
        for (std::size_t x = 0; x < 320; ++x) {
            Colour p = a.at(x, fromA + y), q = b.at(x, fromB + y);
            differing += p.red != q.red || p.green != q.green || p.blue != q.blue;
        }
    }
    return differing;
}
