// The note service's sharer driven as a user drives it: velmo runs a script on the board, whose share
// sheet offers the note service as a favourite, and the note service is a stand-in on 127.0.0.1 named in
// the device's settings file.
#include "FakeNoteService.h"
#include "VelmoRun.h"
#include "foundation/FileManager.h"
#include "testing/RawServer.h"
#include "testing/TemporaryHome.h"

#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>

namespace {

// The note service's addresses and keys, and the note service first among the sheet's favourites; then
// the settings given.
std::string settingsFor(const testkit::TemporaryHome& home, const notes_test::FakeNoteService& service,
                        const std::vector<std::pair<std::string, std::string>>& more = {})
{
    std::vector<std::pair<std::string, std::string>> settings = {
        {"evernoteUserStoreURL", service.userStoreURL()},
        {"evernoteNetStoreURLBase", service.noteStoreURLBase()},
        {"evernoteConsumerKey", "key"},
        {"evernoteSecret", "secret"},
        {"defaultFavoriteURLSharers", "<array><string>SHKEvernote</string></array>"}};
    settings.insert(settings.end(), more.begin(), more.end());
    return settingsFile(home, settings);
}

// From the board to the note service's login form, filled in: the sheet's "Evernote" button shows the
// form, the user name has the caret, and a tap moves it to the password.
const std::string FillTheLogin = R"(wait 0.5
press Action
alert Evernote
wait 1
type someone
tap 207 141
type pw
)";

// A service that takes the sign-in's request and never answers holds the sign-in's thread for good: the
// script's end does not wait for it, the preferences changed since the launch are still written, and the
// thread is left behind without anything it uses being taken from under it.
TEST(NoteScript, VelmoEndsSoonAfterItsScriptWhileASignInWaitsForASilentService)
{
    testkit::TemporaryHome home;
    notes_test::FakeNoteService service;
    ASSERT_TRUE(service.start());
    service.server.route("/edam/user", testkit::ScriptedReply::stalled());

    auto start = std::chrono::steady_clock::now();
    VelmoRun run = runScript(home, FillTheLogin + R"(press Login
wait 1
dump
)",
                             {.config = settingsFor(home, service, {{"autoOrderFavoriteSharers", "<true/>"}}),
                              .name = "stuck.script"});
    double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    EXPECT_EQ(run.status, 0);
    // Nothing to say either: a thread that found its things gone at the end would be reported here.
    EXPECT_EQ(run.err, "");
    EXPECT_LT(seconds, 10); // a guard against a hang, not a measure
    EXPECT_NE(run.out.find("\"Logging In...\""), std::string::npos) << run.out;
    EXPECT_EQ(service.server.requestCount(), 1u);

    // The sharer chosen in the sheet went first among the favourites, a preference written at the end only.
    std::ifstream preferences(home.file("device/Library/Preferences/com.velmo.speeddial.plist"));
    std::stringstream text;
    text << preferences.rdbuf();
    EXPECT_NE(text.str().find("<key>VELMO_FAVS_"), std::string::npos) << text.str();
}

TEST(NoteScript, TheBoardsItemIsSavedAsANoteThroughTheShareSheet)
{
    testkit::TemporaryHome home;
    notes_test::FakeNoteService service;
    ASSERT_TRUE(service.start());
    std::string settings = settingsFor(home, service);

    // The sign-in and the note are made off the main thread: "await" lets their results come back.
    VelmoRun run = runScript(home, FillTheLogin + R"(shot login
press Login
await Send to Evernote
tap 207 141
type velmo  contacts
shot share
press Send to Evernote
await Saved!
)",
                             {.config = settings, .shots = true, .name = "note.script"});
    ASSERT_EQ(run.status, 0) << run.err;

    // The login form's check signs in once; the send signs in again, then finds the default notebook.
    EXPECT_EQ(service.calls(), (std::vector<std::string>{
                                   "checkVersion(ShareCore EDMA,1,16)", "authenticate(someone,pw,key,secret)",
                                   "checkVersion(ShareCore EDMA,1,16)", "authenticate(someone,pw,key,secret)",
                                   "listNotebooks(token-1)", "createNote(token-1)"}));
    auto notes = service.createdNotes();
    ASSERT_EQ(notes.size(), 1u);
    EXPECT_EQ(notes[0].title,
              "\"Geek or not, everyone needs Velmo!\" 12 contacts ready to be dialed in only 2 taps");
    EXPECT_EQ(notes[0].notebookGuid, "nb-2");
    EXPECT_EQ(notes[0].tagNames, (std::vector<std::string>{"velmo", "contacts"}));
    // The store page's address, escaped in the mark-up, links the title.
    EXPECT_NE(notes[0].content.find("<a href=\"" + storePage() +
                                    "\">&quot;Geek or not, everyone needs Velmo!&quot; 12 contacts"),
              std::string::npos)
        << notes[0].content;
    // The login form's Login button and the share form's wider Send button, blue at the bar's right end,
    // and the share form's Auto Share row.
    Shot login(home, "login"), share(home, "share");
    ASSERT_TRUE(login.isScreen());
    ASSERT_TRUE(share.isScreen());
    EXPECT_TRUE(login.at(288, 42).isBlue()) << login.at(288, 42);
    EXPECT_FALSE(login.at(220, 42).isBlue()) << login.at(220, 42);
    EXPECT_TRUE(share.at(220, 42).isBlue()) << share.at(220, 42);
    EXPECT_GT(share.at(150, 245).brightness(), 240) << share.at(150, 245);
}

// A login that fails tells the user why: the service refused the credentials, or it was not reached (no
// reply, a reset, a reply cut short), which says nothing about the password and must not send the user to
// retype it.
TEST(NoteScript, AFailedLoginSaysWhetherTheServiceRefusedItOrWasNotReached)
{
    const std::string refused = "Your username and password did not match";
    const std::string unreached = "Evernote could not be reached. Please try again later.";
    struct Row
    {
        const char* name;
        // The user store misbehaving below its calls; nothing for the stand-in refusing the password.
        std::function<void(testkit::RawConnection&)> answer;
        const std::string& told;
    };
    const Row rows[] = {
        {"the password refused", nullptr, refused},
        {"no reply", [](testkit::RawConnection&) {}, unreached},
        {"a reset", [](testkit::RawConnection& connection) { connection.reset(); }, unreached},
        {"a reply cut short",
         [](testkit::RawConnection& connection) {
             connection.send("HTTP/1.1 200 OK\r\nContent-Length: 1000\r\n\r\n\x80\x01");
         },
         unreached},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        testkit::TemporaryHome home;
        notes_test::FakeNoteService service;
        ASSERT_TRUE(service.start());
        service.authenticate = [](const std::string&, const std::string&, const std::string&,
                                  const std::string&) -> generated::AuthenticationResult {
            generated::EDAMUserException refusal;
            refusal.__set_errorCode(2);
            refusal.__set_parameter("password");
            throw refusal;
        };
        testkit::RawServer raw;
        std::string settings = settingsFor(home, service);
        if (row.answer) {
            ASSERT_TRUE(raw.start([&row](testkit::RawConnection& connection) {
                if (connection.readRequest())
                    row.answer(connection);
            }));
            settings = settingsFile(home, {{"evernoteUserStoreURL", raw.url("/edam/user")},
                                           {"evernoteNetStoreURLBase", service.noteStoreURLBase()}});
        }
        VelmoRun run = runScript(home,
                                 "share SHKEvernote http://example.com/page A page\nwait 1\ntype someone\n"
                                 "tap 207 141\ntype pw\npress Login\nawait Login Error\ndump\n",
                                 {.config = settings});
        ASSERT_EQ(run.status, 0) << run.err << run.out;
        EXPECT_NE(run.out.find("\"" + row.told + "\""), std::string::npos) << run.out;
        const std::string& untold = row.told == refused ? unreached : refused;
        EXPECT_EQ(run.out.find(untold), std::string::npos) << run.out;
        EXPECT_EQ(run.out.find("Saved!"), std::string::npos) << run.out;
    }
}

} // namespace
