/*
 * Turns velmo's command line into an Options value and supplies the usage text. parseOptions walks
 * argv once, matching each argument exactly against the known flags. A flag that needs a value
 * takes the following argument, and flags with a fixed set of values or a format check it, through
 * validSystemVersion or parseCoordinate, before storing it. The first problem stops the walk,
 * leaves a one-line message and returns false, and any options set before it stay in place.
 * helpText returns the fixed text describing these options and the script commands.
 */
#include "Options.h"

#include <charconv>
#include <cmath>
#include <string_view>

namespace velmo {
namespace {

// "5.0", "4.3.2": two to four numbers of at most four digits each.
bool validSystemVersion(std::string_view text)
{
    // Counts the dot-separated groups in a single scan; digits is the length of the current group
    // and resets at each dot.
    int numbers = 0;
    std::size_t digits = 0;
    for (char c : text) {
        if (c >= '0' && c <= '9') {
            // The first digit of a group opens it, so numbers counts groups, not digits. Trace
            // "4.3.2": each group has one digit, numbers ends at 3 and digits at 1, so the text
            // passes.
            if (digits++ == 0)
                ++numbers;
            // A fifth digit in one group fails at once: "12345.0" is refused at its fifth
            // character.
            if (digits > 4)
                return false;
        } else if (c == '.' && digits > 0) {
            // A dot is taken only right after a digit, so a leading dot or two dots in a row
            // (".5", "5..0") fall to the refusal below.
            digits = 0;
        } else {
            // Anything else, such as a sign, a space or a letter, refuses the text.
            return false;
        }
    }
    // The text must end on a digit and hold two to four groups. "5" has one group and "5." ends on
    // a dot, so both fail; the empty text fails because digits is zero.
    return digits > 0 && numbers >= 2 && numbers <= 4;
}

} // namespace

namespace {

// Parses the whole text as a decimal with std::from_chars, which does not depend on the locale.
// Leading whitespace and a plus sign are not accepted, a trailing character leaves ptr short of
// end, and an exponent out of range such as "1e400" reports an error; each of these makes the
// result false.
bool decimal(const std::string& text, double& value)
{
    const char* begin = text.data();
    const char* end = begin + text.size();
    auto [ptr, error] = std::from_chars(begin, end, value);
    // isfinite refuses "inf" and "nan", which from_chars accepts. value may already hold a parsed
    // prefix (1 for "1x") when false is returned, so callers must go by the result.
    return !text.empty() && error == std::errc() && ptr == end && std::isfinite(value);
}

} // namespace

// Both texts must be whole finite decimals, the latitude within -90 to 90 and the longitude within
// -180 to 180, bounds included. lat and lon may be written even when the result is false: with
// "91" and "0" both are parsed before the range test refuses 91.
bool parseCoordinate(const std::string& latitude, const std::string& longitude, double& lat, double& lon)
{
    return decimal(latitude, lat) && decimal(longitude, lon) && std::fabs(lat) <= 90 && std::fabs(lon) <= 180;
}

// Fills only the members named on the command line, so options must come in holding its defaults.
// A flag given twice keeps its last value, except --trust-ca, which appends every file. --help or
// -h only sets a member and parsing goes on, so a bad argument after it still fails.
bool parseOptions(int argc, char** argv, Options& options, std::string& message)
{
    // argv[0] is the program's name and is skipped.
    for (int i = 1; i < argc; ++i) {
        std::string_view arg = argv[i];
        // value consumes the next argument as this flag's value by advancing i, so the loop
        // resumes after it. Whatever follows is taken as it stands: "--home --window" makes
        // "--window" the home.
        auto value = [&](std::string& out) {
            // A flag in last position has no value: "--home" alone yields "--home needs a value".
            if (i + 1 >= argc) {
                message = std::string(arg) + " needs a value";
                return false;
            }
            out = argv[++i];
            return true;
        };
        std::string text;
        if (arg == "--help" || arg == "-h") {
            options.help = true;
        } else if (arg == "--window") {
            options.window = true;
        } else if (arg == "--home") {
            // Every value-taking branch returns false at once when value fails, leaving the
            // message that value set.
            if (!value(text))
                return false;
            options.home = text;
        } else if (arg == "--contacts") {
            if (!value(text))
                return false;
            options.contacts = text;
        } else if (arg == "--script") {
            if (!value(text))
                return false;
            options.script = text;
        } else if (arg == "--shots") {
            if (!value(text))
                return false;
            options.shots = text;
        } else if (arg == "--scale") {
            if (!value(text))
                return false;
            // Only these exact texts are allowed: "2.0" or " 2" is refused.
            if (text != "1" && text != "2") {
                message = "--scale is 1 or 2, not \"" + text + "\"";
                return false;
            }
            // text is known to be "1" or "2" here, so anything other than "2" means 1.
            options.scale = text == "2" ? 2.0f : 1.0f;
        } else if (arg == "--config") {
            if (!value(text))
                return false;
            options.config = text;
        } else if (arg == "--name-order") {
            if (!value(text))
                return false;
            // The comparison is case-sensitive: "First" is refused.
            if (text != "first" && text != "last") {
                message = "--name-order is first or last, not \"" + text + "\"";
                return false;
            }
            // firstNameOrder is true only for "first"; "last" sets it false, overriding any
            // earlier --name-order.
            options.firstNameOrder = text == "first";
        } else if (arg == "--web") {
            if (!value(text))
                return false;
            if (text != "offline" && text != "network") {
                message = "--web is offline or network, not \"" + text + "\"";
                return false;
            }
            options.webFromNetwork = text == "network";
        } else if (arg == "--multitasking") {
            if (!value(text))
                return false;
            if (text != "on" && text != "off") {
                message = "--multitasking is on or off, not \"" + text + "\"";
                return false;
            }
            // As with --web, the boolean is the comparison with one accepted word, so a later
            // occurrence overrides an earlier one.
            options.multitasking = text == "on";
        } else if (arg == "--trust-ca") {
            if (!value(text))
                return false;
            // Each occurrence adds a file in the order given; the path is not checked here.
            options.trustedAuthorities.push_back(text);
        } else if (arg == "--system-version") {
            if (!value(text))
                return false;
            // "4.2" and "4.3.2" pass, while "5", "v5.0" and "5.0.0.0.1" fail.
            if (!validSystemVersion(text)) {
                message = "--system-version is numbers joined by dots (5.0), not \"";
                message += text;
                message += '"';
                return false;
            }
            options.systemVersion = text;
        } else if (arg == "--location") {
            if (!value(text))
                return false;
            // The text is split at its first comma; a second comma lands in the longitude, which
            // then fails its whole-text parse, as in "1,2,3".
            std::size_t comma = text.find(',');
            double lat = 0, lon = 0;
            // Trace "48.8566,2.3522": the comma is at index 7, so the latitude is "48.8566" and
            // the longitude "2.3522". Both are in range, and the pair is stored.
            if (comma == std::string::npos ||
                !parseCoordinate(text.substr(0, comma), text.substr(comma + 1), lat, lon)) {
                message = "--location is LATITUDE,LONGITUDE in degrees (48.8566,2.3522), not \"";
                message += text;
                message += '"';
                return false;
            }
            // The pair is stored only once both numbers are valid, so a refused location leaves
            // options.location as it was.
            options.location = std::make_pair(lat, lon);
        } else if (arg == "--config-keys") {
            // --config-keys takes no value; the request is only recorded here.
            options.configKeys = true;
        } else if (arg == "--delegate") {
            if (!value(text))
                return false;
            options.delegate = text;
        } else {
            // Any argument not matched above ends parsing, including a value given without its
            // flag or a short option other than -h.
            message = "unknown option \"" + std::string(arg) + "\"";
            return false;
        }
    }
    // Checked after the loop, so the conflict is found whatever the order of the two flags; it is
    // reported only when every argument has parsed.
    if (options.window && options.script) {
        message = "--window and --script do not go together";
        return false;
    }
    return true;
}

// Returns fixed text. It describes each option that parseOptions accepts except -h, and the
// allowed values it lists (1|2, first|last, offline|network, on|off) are the ones parseOptions
// checks, so adding or changing an option means changing both places.
std::string helpText()
{
    return R"(usage: velmo [--home DIR] [--contacts FILE.vcf] [--script FILE|-] [--shots DIR] [--scale 1|2]
             [--delegate NAME] [--window] [--config FILE] [--config-keys] [--name-order first|last]
             [--trust-ca FILE] [--web offline|network] [--multitasking on|off]
             [--system-version X.Y] [--location LAT,LON]

Runs the Velmo application on a simulated 320 by 480 point phone.

  --home DIR          the device's home folder (default $XDG_DATA_HOME/velmo, else ~/.local/share/velmo):
                      Documents/, Library/, Device/ (opened-urls.log, Contacts.vcf, Mail/, Photos/...);
                      the bundled demo runs only on a new or empty one, since it changes the board
  --contacts FILE     use this vCard file as the address book (copied to DIR/Device/Contacts.vcf)
  --script FILE|-     run the commands of FILE (- reads standard input to its end first), then quit: a
                      regular file of at most 1 MiB, each line at most 64 KiB; larger, or a folder, a
                      pipe or a device, is refused
  --shots DIR         where "shot" writes its pictures, made when missing (default: the current folder
                      for --script; the bundled demo makes a folder of its own and names it)
  --scale 1|2         pixels per point of the pictures and the window (default 1): 2 makes a 640 by 960
                      window, taller than many laptop displays, which then hide its toolbar
  --delegate NAME     the application delegate class to run (default VelmoAppDelegate); when no class
                      of that name is registered, a small built-in test screen runs instead
  --window            opens the screen in a desktop window (needs DISPLAY or WAYLAND_DISPLAY) and runs
                      the application on the real clock until the window is closed: the mouse is one
                      finger (a quick second click is a double tap); Shift or Alt while dragging adds a
                      second finger mirrored about the screen's centre (pinch, rotate); the keyboard
                      types into the field being edited, Return and Backspace included; F2 switches
                      the device's network off and on again (the title says when it is off). A
                      display that cannot be reached stops velmo (status 1); a video driver that shows
                      nothing (SDL_VIDEODRIVER=offscreen) runs only when SDL_VIDEODRIVER names it
  --config FILE       the device's settings: a property list holding one dictionary from configuration key
                      to value, which overrides the application's answers for the sharing framework and
                      its sharers (credentials, which are empty by default; the address of every web
                      service, the real one by default; switches). Texts are <string>, switches <true/>
                      or <false/>, numbers <integer>, lists <array> of <string>, colours "#rrggbb" or
                      "#rrggbbaa" ("" for none). A key that is not a configuration key, or a value of
                      the wrong kind, is reported and ignored; a file that is not a dictionary stops
                      velmo
  --config-keys       prints every configuration key with its kind and its answer after the settings of
                      --config, one a line ("maxFavCount (number) = 3"), then quits
  --name-order first|last
                      how the device's address book sorts people: by last name (the phone's default)
                      or by first name
  --trust-ca FILE     the device trusts the certificate authorities of this PEM file as well as the
                      system's, for an HTTPS server of your own (a test server on 127.0.0.1); every
                      server's certificate is still verified. May be given more than once
  --web offline|network
                      where the in-application browser's pages come from: offline (the default) loads
                      every page at once, titled by its host; network loads them over HTTP(S), each
                      redirect shown to the page's owner (a sign-in page of a service, or a fake one on
                      127.0.0.1 together with --config)
  --multitasking on|off
                      whether the device runs applications side by side (on, the default): off, as
                      on the phones that run one application at a time, a service's sign-in stays
                      inside the application instead of handing off to the browser
  --system-version X.Y
                      the device's system version (default 4.2); from 5.0 on the device has its own
                      tweet sheet, to which the Twitter sharer hands its item (a sent tweet lands in
                      DIR/Device/Tweets/)
  --location LAT,LON  where the device is, in degrees (48.8566,2.3522): its location services report
                      that position (accurate to 10 m, no altitude). Without it they are on but have no
                      fix, and say so 30 seconds after an application starts looking
  --help              this text

Without --script or --window the bundled demo script runs when there is one, on a home of its own made
afresh in the temporary folder ($TMPDIR, else /tmp) unless --home names one, which must be new or empty;
at the end velmo names that home and the folder of the demo's pictures, and removes a home it made when
--shots sent the pictures elsewhere, as it does when SIGINT (Ctrl-C), SIGTERM or SIGHUP stops the demo.
Without a demo script velmo describes the device.

A script holds one command a line; coordinates are points from the screen's top left, and TEXT is the
rest of the line:
  tap X Y                       one finger taps
  doubletap X Y                 two taps in quick succession
  drag X1 Y1 X2 Y2 [STEPS]      a finger moves in STEPS moves (default 10)
  pinch X Y FROM TO             two fingers, centred on X Y, from FROM to TO points apart
  rotate X Y DEGREES            two fingers turn about X Y (clockwise on screen for positive degrees)
  press TEXT                    taps the frontmost visible control showing TEXT: a button's title, a bar
                                item's title or system name (Edit, Compose, Action, Done, Cancel...), a
                                table row's text or detail text, the label beside a switch, or the image
                                name without extension of a control showing only an image (heart)
  alert TEXT|INDEX              answers the alert or action sheet on screen by button title or index;
                                fails when the alert or sheet is still there after its tap
  type TEXT                     types into the field being edited; \n is the return key, \b the delete
                                key (backspace), \\ a backslash
  clear                         deletes all the text of the field being edited
  wait SECONDS                  lets time pass (the device's clock moves at once; network replies still
                                arrive)
  await TEXT                    waits until something on screen shows TEXT (a label, a title, a field's
                                text, a web page's address), as a reply from a service arrives, and the
                                screen showing it has come to its place; the device's clock moves
                                meanwhile. Gives up after 60 real seconds
  network off|on                switches the network the device reports unreachable or back on (as on
                                Wi-Fi); replies from servers on this machine still arrive
  location LAT LON|off           moves the device to the position (degrees), or switches its location
                                services off (no position; sharers that need one cannot share)
  turn ORIENTATION              turns the device: portrait, upside-down, landscape-left or
                                landscape-right (the status bar follows when the screen allows it)
  share SHARER URL [TITLE]      shares the web address with the sharer of that class name (SHKPinboard,
                                SHKDiigo...), as the share screens do: its login or share form follows
  share SHARER image FILE [TITLE]
                                shares the picture of the PNG or JPEG file (SHKPrint, SHKPhotoAlbum...)
  share SHARER file FILE [TITLE]
                                shares the file, its type told by its extension (SHKMail, SHKEvernote...)
  receive URL                   the application is handed the address, as when another application opens
                                it (the browser, at the end of a service's sign-in)
  sharetext SHARER TEXT         shares the text with the sharer of that class name (SHKFoursquareV2): its
                                screens follow; \n in TEXT is a line break
  shot NAME                     writes the screen to NAME.png in the shots folder
  dump                          prints the view tree: class, frame, title or text, hidden, alpha
  quickly COMMAND ...           the touching command at once, without waiting for a screen on its way
                                to arrive (as a hurried finger): a screen that is still coming or going
                                ignores the touch
  # ...                         a comment; blank lines are skipped

Time in a script is the device's own clock, so "wait 0.5" takes no real half second. A screen coming
or going slides, flips or fades for its transition's time, and takes no touches meanwhile; so each
touching command (tap, doubletap, drag, pinch, rotate, press, alert, type, clear) first lets a screen on
its way arrive, and the screen that its arrival brings on, as a person waits to see the screen, unless
"quickly" stands before it. The other commands do not wait: "shot" right after a press, or after a
short "wait", pictures the transition.

Exit status: 0 when the script ran to its end; 1 when a step could not be done (nothing to press, no
alert, an alert that did not take its tap, nothing to type into or clear, nothing shown to await, an
address the application did not take, a picture that cannot be written); 2 for a mistake in the command
line or the script (a script that cannot be read whole, an unknown command, a bad argument, a sharer's
class name that no sharer has), reported (with the script's line number where a line is at fault) before
the script's first step.
)";
}

} // namespace velmo
