// velmo: the simulated phone. Runs the registered application, or a test screen, from a script.
#include "ConfigurationFile.h"
#include "DeviceWindow.h"
#include "Options.h"
#include "Registrations.h"
#include "Script.h"
#include "TemporaryFolder.h"
#include "TestScreen.h"

#include "board/VelmoAppDelegate.h"
#include "foundation/Bundle.h"
#include "foundation/ClassRegistry.h"
#include "foundation/Clock.h"
#include "foundation/Data.h"
#include "foundation/Error.h"
#include "foundation/Exception.h"
#include "foundation/FileManager.h"
#include "foundation/RunLoop.h"
#include "foundation/Sandbox.h"
#include "foundation/Thread.h"
#include "foundation/TrustedCertificates.h"
#include "foundation/UserDefaults.h"
#include "sharing/core/VelmoSHKConfigurator.h"
#include "system/AddressBook.h"
#include "system/Location.h"
#include "testing/TouchDriver.h"
#include "uikit/Application.h"
#include "uikit/Device.h"
#include "uikit/Image.h"
#include "uikit/Screen.h"
#include "uikit/WebView.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <iostream>
#include <optional>
#include <unistd.h>

namespace {

// The longest, in real seconds, that the end of a run waits for the device's background work.
constexpr double BackgroundWorkLimit = 1.5;

// An address book to copy in: its bytes, or nothing and why.
ns::Ref<ns::Data> readContacts(const std::string& from, std::string& message)
{
    ns::Ref<ns::Error> error;
    auto content = ns::FileManager::contentsAtPath(from, {.limit = ab::AddressBook::MaxFileSize}, &error);
    if (!content)
        message = "cannot read the contacts file \"" + from +
                  "\": " + (error ? error->localizedDescription() : std::string("unknown error"));
    return content;
}

// Copies the address book in beside the device, atomically.
bool installContacts(const ns::Data& content, std::string& message)
{
    std::string target = ns::Sandbox::devicePath() + "/Contacts.vcf";
    ns::Ref<ns::Error> error;
    if (!ns::FileManager::writeAtomically(target, content, &error)) {
        message = "cannot write " + target + ": " + error->localizedDescription();
        return false;
    }
    return true;
}

// The folder of the pictures, made when missing, for the user alone: the pictures show names and numbers.
// A folder that was there keeps its mode. A file in its place, or a folder that cannot be made or written
// into, is a mistake of the command line, told before the device starts rather than at the first picture.
bool makeShotsFolder(const std::string& path, std::string& message)
{
    std::error_code code;
    if (std::filesystem::exists(path, code) && !std::filesystem::is_directory(path, code)) {
        message = "--shots \"" + path + "\" is not a folder";
        return false;
    }
    ns::Ref<ns::Error> error;
    if (!ns::FileManager::createDirectoryAtPath(path, true, &error, 0700)) {
        auto reason = error->underlyingError();
        message = "--shots: cannot make the folder \"" + path +
                  "\": " + (reason ? reason : error)->localizedDescription();
        return false;
    }
    if (access(path.c_str(), W_OK | X_OK) != 0) {
        message = "--shots: cannot write into the folder \"" + path + "\": " + std::strerror(errno);
        return false;
    }
    return true;
}

// The bundled demo changes the board it runs on and takes pictures: unless told otherwise it runs on a
// home made afresh each time, beside a folder for its pictures, so that neither the user's own phone nor
// the current folder is touched and a second run starts as the first did. `made` is the folder made.
bool makeDemoFolders(velmo::Options& options, velmo::TemporaryFolder& made, std::string& message)
{
    if (options.home && options.shots)
        return true;
    std::error_code code;
    std::filesystem::path temporary = std::filesystem::temp_directory_path(code);
    if (code)
        temporary = "/tmp";
    std::string pattern = made.make((temporary / "velmo-demo-XXXXXX").string());
    if (pattern.empty()) {
        message = "cannot make a folder for the demo in " + temporary.string() + ": " + std::strerror(errno);
        return false;
    }
    if (!options.home)
        options.home = pattern + "/home";
    if (!options.shots) {
        options.shots = pattern + "/pictures";
        if (!std::filesystem::create_directories(*options.shots, code) && code) {
            message = "cannot make " + *options.shots + ": " + code.message();
            return false;
        }
    }
    return true;
}

// Whether the demo may run on the home: nothing is there yet, or an empty folder. The demo fills a tile
// of the board, so on a home used before it would change the user's board, and stop at its step that
// looks for the tile still empty.
bool freshHome(const std::string& path)
{
    std::error_code code;
    return !std::filesystem::exists(std::filesystem::symlink_status(path, code)) ||
           (std::filesystem::is_directory(path, code) && std::filesystem::is_empty(path, code));
}

// Ends a run that launched the application. Background work that ends soon (the address-book scan, the
// rating prompt's counting) may finish, and what it hands to the main thread meanwhile runs; then the
// preferences are written, and a folder velmo made for the run and did not keep is removed. A thread still
// at work after that, such as a sign-in that its server never answers, is left behind: the process ends
// without destroying the statics that the thread may still be using, after flushing what it printed.
int finishRun(int status, velmo::TemporaryFolder& made)
{
    ns::RunLoop::main().runUntil([] { return ns::Thread::runningDetachedThreads() == 0; },
                                 BackgroundWorkLimit);
    ns::UserDefaults::standard()->synchronize();
    made.remove();
    if (ns::Thread::runningDetachedThreads() == 0)
        return status;
    std::cout.flush();
    std::cerr.flush();
    std::fflush(nullptr);
    std::quick_exit(status);
}

void describe(const velmo::Options& options, bool registered)
{
    std::cout << "Velmo, a simulated phone\n"
              << "  screen:      320 x 480 points at scale " << options.scale << "\n"
              << "  home:        " << ns::Sandbox::home() << "\n"
              << "  resources:   " << VELMO_RESOURCES << "\n"
              << "  application: " << options.delegate
              << (registered ? "" : " (not registered: the built-in test screen runs instead)") << "\n"
              << "No script was given and no demo script is bundled (" << VELMO_RESOURCES
              << "/demo.script).\n"
              << "Run velmo --help for the script commands.\n";
}

} // namespace

int main(int argc, char** argv)
{
    velmo::Options options;
    std::string message;
    if (!velmo::parseOptions(argc, argv, options, message)) {
        std::cerr << "velmo: " << message << "\n(velmo --help lists the options)\n";
        return 2;
    }
    if (options.help) {
        std::cout << velmo::helpText();
        return 0;
    }
    std::string demo = std::string(VELMO_RESOURCES) + "/demo.script";
    bool runsDemo = !options.window && !options.script && std::filesystem::exists(demo);
    // Removed on the way out, unless kept: a start that cannot go ahead leaves nothing behind, and neither
    // does a demo stopped by the user. The signals are taken before any thread starts.
    velmo::TemporaryFolder made;
    if (runsDemo)
        made.removeOnStopSignals();
    // Authorities the device trusts beside the system's, for HTTPS servers of the user's own.
    for (const auto& path : options.trustedAuthorities) {
        if (!ns::TrustedCertificates::addFile(path, &message)) {
            std::cerr << "velmo: --trust-ca " << message << "\n";
            return 2;
        }
    }
    if (options.webFromNetwork)
        ui::WebView::setDefaultPageSource(ui::networkPageSource());
    // The device's settings go to the application before it launches; a file that is not a dictionary is
    // a mistake in the command line.
    ns::Ref<ns::Dictionary> settings;
    if (options.config && !velmo::readConfigurationFile(*options.config, settings, message)) {
        std::cerr << "velmo: " << message << "\n";
        return 2;
    }
    if (options.config || options.configKeys) {
        VelmoAppDelegate::setConfigurationOverrides(settings);
        std::vector<std::string> refused;
        auto configurator = VelmoAppDelegate::makeConfigurator(&refused);
        for (const auto& reason : refused)
            std::cerr << "velmo: " << *options.config << ": " << reason << "; ignored\n";
        if (options.configKeys) {
            velmo::listConfigurationKeys(*configurator, std::cout);
            return 0;
        }
    }
    if (options.window && !velmo::displayAvailable()) {
        std::cerr << "velmo: --window needs a display, and neither DISPLAY nor WAYLAND_DISPLAY names one; "
                     "velmo --script FILE runs the device without one\n";
        return 2;
    }
    // The pictures of a bare velmo's demo go beside its home; given elsewhere, the home is of no more use
    // once the demo has run.
    bool demoKeepsItsFolder = !options.shots;
    try {
        ns::RunLoop::main();
        // Whatever stops the start is told before anything is made: the script, the pictures' folder and
        // the display are looked at before the home.
        ui::TouchDriver driver;
        velmo::Script runner(driver, options.scale);
        // The script names sharers by their classes, which are checked with it.
        velmo::registerApplicationClasses();
        bool scripted = options.script || runsDemo;
        if (scripted && !runner.load(options.script ? *options.script : demo, message)) {
            std::cerr << "velmo: " << message << "\n";
            return 2;
        }
        // The address book to copy in, read before anything is made.
        ns::Ref<ns::Data> contactsGiven =
            options.contacts ? readContacts(*options.contacts, message) : nullptr;
        if (options.contacts && !contactsGiven) {
            std::cerr << "velmo: " << message << "\n";
            return 2;
        }
        if (runsDemo && options.home && !freshHome(*options.home)) {
            std::cerr << "velmo: the demo runs on a new home, and " << *options.home
                      << " holds files already (the demo changes the board of its home): name a new or empty "
                         "folder with --home, or leave --home out\n";
            return 2;
        }
        if (!options.window && options.shots && !makeShotsFolder(*options.shots, message)) {
            std::cerr << "velmo: " << message << "\n";
            return 2;
        }
        if (runsDemo && !makeDemoFolders(options, made, message)) {
            std::cerr << "velmo: " << message << "\n";
            return 1;
        }
        if (options.shots)
            runner.setShotsFolder(*options.shots);
        // A display where nothing answers stops velmo before the home is made.
        std::optional<velmo::DeviceWindow> window;
        if (options.window) {
            window.emplace(options.scale);
            if (!window->open(std::cerr))
                return 1;
        }

        // Without HOME there is no folder of the user's own: one under a shared folder could be made first,
        // and owned, by another user.
        std::optional<std::string> home = options.home ? options.home : ns::Sandbox::defaultHome();
        if (!home) {
            std::cerr << "velmo: neither HOME nor XDG_DATA_HOME is set, so the device has no home; set HOME, "
                         "or give the home with --home DIR\n";
            return 1;
        }
        ns::Ref<ns::Error> homeError;
        if (!ns::Sandbox::setHome(*home, &homeError)) {
            std::cerr << "velmo: the home " << *home
                      << " cannot be used: " << homeError->localizedDescription() << "\n";
            return 1;
        }
        // A device that was stopped in the middle of a save starts without what the save left behind.
        ns::Sandbox::removeStaleTemporaryFiles();
        // A new device starts with the bundled sample address book; whatever stands in its place, a link
        // that leads nowhere included, is the user's and is not written over.
        std::string contacts = ns::Sandbox::devicePath() + "/Contacts.vcf";
        if (!contactsGiven && !std::filesystem::exists(std::filesystem::symlink_status(contacts)) &&
            !(contactsGiven = readContacts(std::string(VELMO_RESOURCES) + "/Contacts.vcf", message))) {
            std::cerr << "velmo: " << message << "\n";
            return 2;
        }
        if (contactsGiven && !installContacts(*contactsGiven, message)) {
            std::cerr << "velmo: " << message << "\n";
            return 2;
        }
        if (options.systemVersion)
            ui::Device::currentDevice()->setSystemVersion(*options.systemVersion);
        if (options.location)
            cl::LocationManager::setDevicePosition(
                cl::LocationCoordinate2D{options.location->first, options.location->second});
        if (options.firstNameOrder)
            ab::AddressBook::setSortOrdering(ab::SortOrdering::ByFirstName);
        ns::Bundle::setMainPath(VELMO_RESOURCES);
        ui::Image::setResourcePath(VELMO_RESOURCES);
        ui::Screen::mainScreen()->setScale(options.scale);
        ui::Device::currentDevice()->setMultitaskingSupported(options.multitasking);
        bool registered = rt::ClassRegistry::shared().classExists(options.delegate);

        // A person at the window lives on the real clock: the system clock stays.
        if (window) {
            auto& application = ui::Application::sharedApplication();
            if (!registered || !application.launch(options.delegate))
                application.launchWithDelegate(ns::make<velmo::TestScreenDelegate>());
            int status = window->run();
            // The window is gone from the desktop before the end waits for anything.
            window.reset();
            return finishRun(status, made);
        }
        if (!scripted) {
            describe(options, registered);
            return 0;
        }

        // Time in a scripted run is the device's own clock, starting now.
        ns::Clock::setCurrent(std::make_shared<ns::ManualClock>(ns::SystemClock().now()));
        auto& application = ui::Application::sharedApplication();
        if (!registered || !application.launch(options.delegate))
            application.launchWithDelegate(ns::make<velmo::TestScreenDelegate>());
        if (demoKeepsItsFolder)
            made.keep();

        int status = runner.run(std::cout, std::cerr);
        if (runsDemo) {
            std::cerr << "velmo: the demo ran on the home " << ns::Sandbox::home()
                      << (made.holds() ? ", made for it and removed at its end" : "") << "\n"
                      << "velmo: its pictures are in " << *options.shots << "\n";
        }
        return finishRun(status, made);
    } catch (const ns::Exception& e) {
        std::cerr << "velmo: uncaught exception " << e.name() << ": " << e.reason() << "\n";
        return 1;
    }
}
