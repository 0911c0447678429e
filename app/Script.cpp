#include "Script.h"

#include "Options.h"
#include "foundation/Clock.h"
#include "foundation/Data.h"
#include "foundation/Error.h"
#include "foundation/FileManager.h"
#include "foundation/OperationQueue.h"
#include "foundation/RunLoop.h"
#include "foundation/Text.h"
#include "foundation/Thread.h"
#include "foundation/URL.h"
#include "foundation/URLLoader.h"
#include "sharing/sharer/SHKSharer.h"
#include "system/Location.h"
#include "system/Reachability.h"
#include "testing/TouchDriver.h"
#include "uikit/Application.h"
#include "uikit/Button.h"
#include "uikit/Device.h"
#include "uikit/Image.h"
#include "uikit/Render.h"
#include "uikit/ScreenTransition.h"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <chrono>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <ostream>
#include <poll.h>
#include <sstream>
#include <unistd.h>
#include <vector>

namespace velmo {
namespace {

// The longest a single wait may last, and the most steps a gesture may take: a script is a test, not a
// way to hang the device.
constexpr double MaxWait = 3600;
constexpr int MaxSteps = 1000;
constexpr double MaxCoordinate = 100000;
// How long an await looks, in real seconds, for work done off the device's clock (a service's reply, a
// thread's result) before the script gives up.
constexpr double AwaitLimit = 60;
// The most device time a touch waits for the screen to come to rest, and how long it looks for a screen
// that a transition's end brings on.
constexpr double MaxStillWait = 10;
constexpr double FollowUpWait = 0.1;

std::vector<std::string> words(const std::string& text)
{
    std::vector<std::string> out;
    std::istringstream in(text);
    for (std::string word; in >> word;)
        out.push_back(word);
    return out;
}

bool number(const std::string& word, double& value)
{
    const char* begin = word.data();
    const char* end = begin + word.size();
    auto [ptr, error] = std::from_chars(begin, end, value);
    return error == std::errc() && ptr == end && std::isfinite(value);
}

bool coordinate(const std::string& word, double& value)
{
    return number(word, value) && std::fabs(value) <= MaxCoordinate;
}

std::string unescape(const std::string& text)
{
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\\' && i + 1 < text.size()) {
            char next = text[i + 1];
            if (next == 'n') {
                out += '\n';
                ++i;
                continue;
            }
            if (next == '\\') {
                out += '\\';
                ++i;
                continue;
            }
            if (next == 'b') {
                out += '\b';
                ++i;
                continue;
            }
        }
        out += text[i];
    }
    return out;
}

bool validShotName(const std::string& name)
{
    return !name.empty() && name != "." && name != ".." && name.find('/') == std::string::npos &&
           name.find('\0') == std::string::npos;
}

// The MIME type a file's extension stands for, as the device's file sharing names it.
std::string mimeTypeOfFile(const std::string& name)
{
    static const std::pair<const char*, const char*> types[] = {
        {".pdf", "application/pdf"}, {".txt", "text/plain"}, {".html", "text/html"},
        {".png", "image/png"},       {".jpg", "image/jpeg"}, {".jpeg", "image/jpeg"},
    };
    std::string extension = ns::toLowerAscii(std::filesystem::path(name).extension().string());
    for (const auto& [suffix, type] : types)
        if (extension == suffix)
            return type;
    return "application/octet-stream";
}

// A sharer is named by its class: a misspelt name is a mistake of the script, told before its first step.
bool knownSharer(const std::string& name)
{
    return SHKSharerClass::named(name) != nullptr;
}

// Whether only the device's own timers can still change anything: no thread or queued operation at work,
// no transfer under way, no task handed to the main thread. Work in the background posts its result before
// it counts itself done, so the posted tasks are asked last.
bool onlyTimersLeft()
{
    return ns::Thread::runningDetachedThreads() == 0 && ns::OperationQueue::operationsInBackground() == 0 &&
           ns::URLLoader::forCurrentThread()->isIdle() && !ns::RunLoop::main().hasPostedTasks();
}

// Standard input, up to the script's bound. The reading stops early at a line longer than a script's line,
// which read then names; false when the input holds more than the bound or cannot be read.
bool readStandardInput(std::string& text, std::string& message)
{
    const std::string refused = "cannot read the script from standard input: ";
    char buffer[65536];
    std::size_t lineStart = 0;
    for (;;) {
        // One byte past the bound tells an input longer than a script.
        std::size_t wanted = std::min(sizeof buffer, Script::MaxBytes + 1 - text.size());
        ssize_t count = ::read(STDIN_FILENO, buffer, wanted);
        if (count < 0) {
            if (errno == EINTR)
                continue;
            if (errno == EAGAIN || errno == EWOULDBLOCK) {
                pollfd ready{STDIN_FILENO, POLLIN, 0};
                ::poll(&ready, 1, -1);
                continue;
            }
            message = refused + std::strerror(errno);
            return false;
        }
        if (count == 0)
            return true;
        text.append(buffer, std::size_t(count));
        if (text.size() > Script::MaxBytes) {
            message = refused + "it holds more than the " + std::to_string(Script::MaxBytes) +
                      " bytes that are read of it";
            return false;
        }
        if (const void* newline = memrchr(buffer, '\n', std::size_t(count)))
            lineStart = text.size() - std::size_t(count) +
                        std::size_t(static_cast<const char*>(newline) - buffer) + 1;
        if (text.size() - lineStart > Script::MaxLineBytes)
            return true;
    }
}

} // namespace

Script::Script(ui::TouchDriver& driver, float scale) : m_driver(driver), m_scale(scale)
{
}

double Script::step(double limit, double busyStep, double look)
{
    auto& loop = ns::RunLoop::main();
    auto& clock = ns::Clock::current();
    if (clock.isManual() && onlyTimersLeft()) {
        // Nothing can arrive from outside the device: the clock goes straight to its next timer.
        double untilNext = loop.nextFireDate() - clock.now();
        if (untilNext > 0) {
            double moved = std::min(limit, untilNext);
            m_driver.advance(moved);
            return moved;
        }
    }
    // Something is under way in real time (a reply, a thread's work): the clock moves in small steps,
    // and between them the run loop looks for what comes back.
    double moved = std::min(limit, busyStep);
    m_driver.advance(moved);
    loop.runOnce(look);
    return moved;
}

void Script::wait(double seconds)
{
    double left = seconds;
    do
        left -= step(left, 0.05, 0.002);
    while (left > 1e-9);
    m_driver.settle();
}

bool Script::await(const std::string& text)
{
    // What a thread or a server hands back arrives on the run loop, and the screens it brings animate in.
    // A screen on its way is in the view tree before it is drawn in its place: the text is on the screen
    // once no transition runs.
    auto start = std::chrono::steady_clock::now();
    double left = MaxWait;
    while (!m_driver.showsText(text) || ui::screenTransitionRuns()) {
        if (std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count() > AwaitLimit ||
            left <= 0)
            return false;
        left -= step(left, 0.02, 0.005);
    }
    m_driver.settle();
    return true;
}

void Script::waitForStillScreen()
{
    // A screen on its way takes no touches; a person waits for it, and for what its arrival sets off
    // (the next screen a moment later), before touching.
    auto& application = ui::Application::sharedApplication();
    if (!application.isIgnoringInteractionEvents())
        return;
    double waited = 0;
    while (waited < MaxStillWait) {
        while (application.isIgnoringInteractionEvents() && waited < MaxStillWait)
            waited += step(MaxStillWait - waited, 0.02, 0.002);
        for (double after = 0; after < FollowUpWait && !application.isIgnoringInteractionEvents();) {
            double moved = step(FollowUpWait - after, 0.02, 0.002);
            after += moved;
            waited += moved;
        }
        if (!application.isIgnoringInteractionEvents())
            break;
    }
    m_driver.settle();
}

bool Script::runLine(const std::string& raw, std::ostream& out, int& status, std::string& message)
{
    std::string line = ns::trimWhitespaceAndNewlines(raw);
    if (line.empty() || line[0] == '#')
        return true;
    std::size_t space = line.find_first_of(" \t");
    std::string command = line.substr(0, space);
    std::string rest =
        space == std::string::npos ? std::string() : ns::trimWhitespace(line.substr(space + 1));
    // "quickly" touches at once, as an impatient finger does: a screen on its way ignores the touch.
    bool waitsForTheScreen = true;
    if (command == "quickly") {
        waitsForTheScreen = false;
        space = rest.find_first_of(" \t");
        command = rest.substr(0, space);
        rest = space == std::string::npos ? std::string() : ns::trimWhitespace(rest.substr(space + 1));
    }
    std::vector<std::string> args = words(rest);
    auto bad = [&](const std::string& text) {
        status = 2;
        message = text;
        return false;
    };
    auto failed = [&](const std::string& text) {
        status = 1;
        message = text;
        return false;
    };
    auto numbers = [&](std::size_t count, std::vector<double>& values) {
        if (args.size() != count)
            return false;
        values.resize(count);
        for (std::size_t i = 0; i < count; ++i)
            if (!coordinate(args[i], values[i]))
                return false;
        return true;
    };
    std::vector<double> v;
    auto point = [](double x, double y) { return cg::makePoint(float(x), float(y)); };
    static const char* const touching[] = {"tap",   "doubletap", "drag", "pinch", "rotate",
                                           "press", "alert",     "type", "clear"};
    bool touches = std::find(std::begin(touching), std::end(touching), command) != std::end(touching);
    if (!waitsForTheScreen && !touches) {
        status = 2;
        message = "quickly needs a touching command after it (tap, doubletap, drag, pinch, rotate, press, "
                  "alert, type, clear)";
        return false;
    }
    if (touches && waitsForTheScreen && !m_checking)
        waitForStillScreen();

    if (command == "tap" || command == "doubletap") {
        if (!numbers(2, v))
            return bad(command + " needs two numbers: X Y");
        if (m_checking)
            return true;
        if (command == "tap")
            m_driver.tap(point(v[0], v[1]));
        else
            m_driver.doubleTap(point(v[0], v[1]));
    } else if (command == "drag") {
        int steps = 10;
        if (args.size() == 5) {
            double s;
            if (!number(args[4], s) || s < 1 || s > MaxSteps || s != std::floor(s))
                return bad("drag: STEPS is a whole number from 1 to 1000");
            steps = int(s);
            args.pop_back();
        }
        if (!numbers(4, v))
            return bad("drag needs four numbers and an optional step count: X1 Y1 X2 Y2 [STEPS]");
        if (m_checking)
            return true;
        m_driver.drag(point(v[0], v[1]), point(v[2], v[3]), steps);
    } else if (command == "pinch") {
        if (!numbers(4, v) || v[2] < 0 || v[3] < 0)
            return bad("pinch needs X Y FROM TO, the distances not negative");
        if (m_checking)
            return true;
        m_driver.pinch(point(v[0], v[1]), float(v[2]), float(v[3]));
    } else if (command == "rotate") {
        if (!numbers(3, v))
            return bad("rotate needs three numbers: X Y DEGREES");
        if (m_checking)
            return true;
        m_driver.rotate(point(v[0], v[1]), float(v[2]));
    } else if (command == "press") {
        if (rest.empty())
            return bad("press needs the text of what to press");
        if (m_checking)
            return true;
        if (!m_driver.press(rest))
            return failed("nothing on screen to press shows \"" + rest + "\"");
    } else if (command == "alert") {
        if (rest.empty())
            return bad("alert needs a button title or index");
        if (m_checking)
            return true;
        auto button = m_driver.findAlertButton(rest);
        double index;
        if (!button && number(rest, index) && index >= 0 && index == std::floor(index) && index < 1000)
            button = m_driver.findAlertButtonAtIndex(long(index));
        if (!button)
            return failed("no alert or sheet on screen has a button \"" + rest + "\"");
        bool answered = m_driver.answerWith(button);
        if (!answered && waitsForTheScreen && button->window()) {
            // Work due at the touch set a screen on its way, which took no touch: a person waits for it
            // to come and taps again.
            waitForStillScreen();
            answered = m_driver.answerWith(button);
        }
        if (!answered)
            return failed("the button \"" + rest +
                          "\" did not take the tap: its alert or sheet is still there");
    } else if (command == "type") {
        if (rest.empty())
            return bad("type needs the text to type");
        if (m_checking)
            return true;
        if (!m_driver.type(unescape(rest)))
            return failed("nothing on screen takes typed text");
    } else if (command == "clear") {
        if (!args.empty())
            return bad("clear takes no arguments");
        if (m_checking)
            return true;
        if (!m_driver.clearText())
            return failed("nothing on screen takes typed text");
    } else if (command == "wait") {
        double seconds;
        if (args.size() != 1 || !number(args[0], seconds) || seconds < 0 || seconds > MaxWait)
            return bad("wait needs a number of seconds from 0 to 3600");
        if (m_checking)
            return true;
        wait(seconds);
    } else if (command == "await") {
        if (rest.empty())
            return bad("await needs the text to wait for");
        if (m_checking)
            return true;
        if (!await(rest))
            return failed("nothing on screen showed \"" + rest + "\" within 60 seconds");
    } else if (command == "shot") {
        if (!validShotName(rest))
            return bad("shot needs a picture name without a folder");
        if (m_checking)
            return true;
        std::string path = m_shots + "/" + rest + ".png";
        if (!ui::renderScreenToFile(m_scale, path))
            return failed("could not write " + path);
    } else if (command == "network") {
        if (args.size() != 1 || (args[0] != "on" && args[0] != "off"))
            return bad("network needs on or off");
        if (m_checking)
            return true;
        net::Reachability::setNetworkOn(args[0] == "on");
        m_driver.settle();
    } else if (command == "location") {
        double lat = 0, lon = 0;
        bool off = args.size() == 1 && args[0] == "off";
        if (!off && !(args.size() == 2 && parseCoordinate(args[0], args[1], lat, lon)))
            return bad("location needs LATITUDE LONGITUDE in degrees, or off");
        if (m_checking)
            return true;
        if (off)
            cl::LocationManager::setServicesEnabled(false);
        else
            cl::LocationManager::setDevicePosition(cl::LocationCoordinate2D{lat, lon});
        m_driver.settle();
    } else if (command == "turn") {
        static const std::pair<const char*, ui::DeviceOrientation> orientations[] = {
            {"portrait", ui::DeviceOrientation::Portrait},
            {"upside-down", ui::DeviceOrientation::PortraitUpsideDown},
            {"landscape-left", ui::DeviceOrientation::LandscapeLeft},
            {"landscape-right", ui::DeviceOrientation::LandscapeRight},
        };
        auto found = std::find_if(std::begin(orientations), std::end(orientations), [&](const auto& entry) {
            return args.size() == 1 && args[0] == entry.first;
        });
        if (found == std::end(orientations))
            return bad("turn needs portrait, upside-down, landscape-left or landscape-right");
        if (m_checking)
            return true;
        ui::Device::currentDevice()->turnTo(found->second);
        m_driver.settle();
    } else if (command == "share") {
        // A web address, an image or a file to a sharer, as the share screens hand it over: the sharer's
        // forms follow.
        if (args.size() < 2)
            return bad("share needs a sharer's class name and a web address, then an optional title");
        if (!knownSharer(args[0]))
            return bad("no sharer is registered as \"" + args[0] + "\"");
        if (args[1] == "image" || args[1] == "file") {
            if (args.size() < 3)
                return bad("share " + args[1] + " needs the path of the " + args[1] +
                           ", then an optional title");
            if (m_checking)
                return true;
            std::optional<std::string> title;
            std::size_t at = rest.find(args[2], rest.find(args[1], args[0].size()) + args[1].size());
            if (std::string more = ns::trimWhitespace(rest.substr(at + args[2].size())); !more.empty())
                title = more;
            ns::Ref<SHKSharer> sharer;
            if (args[1] == "image") {
                auto image = ui::Image::imageWithContentsOfFile(args[2]);
                if (!image)
                    return failed("share: \"" + args[2] + "\" is not a picture that can be read");
                sharer = SHKSharer::shareImage(args[0], image, title);
            } else {
                auto data = ns::FileManager::contentsAtPath(args[2]);
                if (!data)
                    return failed("share: the file \"" + args[2] + "\" cannot be read");
                std::string name = std::filesystem::path(args[2]).filename().string();
                sharer = SHKSharer::shareFile(args[0], data, name, mimeTypeOfFile(name), title);
            }
            if (!sharer)
                return failed("no sharer is registered as \"" + args[0] + "\"");
            m_driver.settle();
            return true;
        }
        auto url = ns::URL::withString(args[1]);
        if (!url || !url->scheme())
            return bad("share: \"" + args[1] + "\" is not a web address");
        if (m_checking)
            return true;
        std::optional<std::string> title;
        std::size_t at = rest.find(args[1], args[0].size()) + args[1].size();
        if (std::string more = ns::trimWhitespace(rest.substr(at)); !more.empty())
            title = more;
        if (!SHKSharer::shareURL(args[0], url, title))
            return failed("no sharer is registered as \"" + args[0] + "\"");
        m_driver.settle();
    } else if (command == "receive") {
        // Another application (the browser, at the end of a sign-in) opens an address of this one.
        if (args.size() != 1 || !ns::URL::withString(args[0]))
            return bad("receive needs one address, such as the one a sign-in page sends back");
        if (m_checking)
            return true;
        if (!ui::Application::sharedApplication().receiveURL(args[0]))
            return failed("the application did not take \"" + args[0] + "\"");
        m_driver.settle();
    } else if (command == "sharetext") {
        // A text to a sharer, as the share screens hand it over.
        if (args.size() < 2)
            return bad("sharetext needs a sharer's class name and the text");
        if (!knownSharer(args[0]))
            return bad("no sharer is registered as \"" + args[0] + "\"");
        if (m_checking)
            return true;
        std::string text = unescape(ns::trimWhitespace(rest.substr(rest.find(args[0]) + args[0].size())));
        if (!SHKSharer::shareText(args[0], text))
            return failed("no sharer is registered as \"" + args[0] + "\"");
        m_driver.settle();
    } else if (command == "dump") {
        if (!args.empty())
            return bad("dump takes no arguments");
        if (m_checking)
            return true;
        out << ui::dumpScreen();
        out.flush();
    } else {
        return bad("unknown command \"" + command + "\"");
    }
    return true;
}

bool Script::load(const std::string& path, std::string& message)
{
    std::string text;
    if (path == "-") {
        if (!readStandardInput(text, message))
            return false;
    } else {
        ns::Ref<ns::Error> error;
        auto data = ns::FileManager::contentsAtPath(path, {.limit = MaxBytes}, &error);
        if (!data) {
            message = "cannot read the script \"" + path +
                      "\": " + (error ? error->localizedDescription() : std::string("unknown error"));
            return false;
        }
        text = data->view();
    }
    return read(text, message);
}

bool Script::read(std::string_view text, std::string& message)
{
    m_lines.clear();
    std::ostringstream ignored;
    while (!text.empty()) {
        std::size_t end = text.find('\n');
        std::string line(text.substr(0, end));
        text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
        std::string number = std::to_string(m_lines.size() + 1);
        // A line far longer than any command is a mistake, not something to act on.
        if (line.size() > MaxLineBytes) {
            message = "script line " + number + ": the line is too long";
            return false;
        }
        int status = 0;
        std::string problem;
        m_checking = true;
        bool good = runLine(line, ignored, status, problem);
        m_checking = false;
        if (!good) {
            message = "script line " + number + ": " + problem;
            return false;
        }
        m_lines.push_back(std::move(line));
    }
    return true;
}

int Script::run(std::ostream& out, std::ostream& err)
{
    m_driver.settle();
    for (std::size_t i = 0; i < m_lines.size(); ++i) {
        int status = 0;
        std::string message;
        if (!runLine(m_lines[i], out, status, message)) {
            err << "velmo: script line " << i + 1 << ": " << message << "\n";
            return status;
        }
    }
    return 0;
}

} // namespace velmo
