// The two clients against a stand-in note service that the Thrift compiler generated, over HTTP on
// 127.0.0.1: what each call sends, and what each kind of reply makes of it.

#include "FakeNoteService.h"

#include "notes/calls/EDAMExceptions.h"
#include "notes/calls/EDAMNoteStoreClient.h"
#include "notes/calls/EDAMUserStoreClient.h"
#include "notes/records/EDAMAuthenticationResult.h"
#include "notes/records/EDAMNote.h"
#include "notes/records/EDAMNotebook.h"
#include "notes/records/EDAMUser.h"
#include "notes/transport/THTTPClient.h"

#include "foundation/Array.h"
#include "foundation/URL.h"
#include "testing/ClosedPort.h"

#include <thrift/TApplicationException.h>
#include <thrift/protocol/TBinaryProtocol.h>
#include <thrift/transport/TBufferTransports.h>
#include <thrift/transport/TTransportException.h>

#include <gtest/gtest.h>

#include <functional>
#include <stdexcept>
#include <string>

using apache::thrift::TApplicationException;
using apache::thrift::protocol::TBinaryProtocol;
using apache::thrift::protocol::TProtocol;
using apache::thrift::transport::TMemoryBuffer;
using apache::thrift::transport::TTransportException;
using notes_test::FakeNoteService;
using testkit::ScriptedReply;

namespace {

// Tests the two EDAM clients against FakeNoteService in two ways. Each request body is compared
// byte for byte with what the generated:: clients write for the same call, and each scripted reply
// is checked for the result or exception it yields. protocolFor gives every client a
// TBinaryProtocol with no string or container limit (0) and with strict read and strict write off,
// so the client writes the old header but reads either header form. craftedReply, replyWith and
// thriftReply shape reply bytes and serve them as HTTP 200. outcome folds a result or a caught
// exception into one string, so each table row can hold a single expected text.
std::shared_ptr<TBinaryProtocol> protocolFor(const std::string& url)
{
    return std::make_shared<TBinaryProtocol>(THTTPClient::initWithURL(ns::URL::withString(url)), 0, 0, false,
                                             false);
}

// One user-store client and one note-store client, each on its own HTTP protocol, built from a
// started service's URLs.
struct Clients
{
    ns::Ref<EDAMUserStoreClient> userStore;
    ns::Ref<EDAMNoteStoreClient> noteStore;

    // The note-store URL is the service's base plus FakeNoteService::Shard, which is the same path
    // the first test expects as "/edam/note/" + Shard.
    explicit Clients(const FakeNoteService& service)
        : userStore(EDAMUserStoreClient::initWithProtocol(protocolFor(service.userStoreURL()))),
          noteStore(EDAMNoteStoreClient::initWithProtocol(
              protocolFor(service.noteStoreURLBase() + FakeNoteService::Shard)))
    {
    }
};

// What a call gave: its result in short, or the exception it raised.
std::string outcome(const std::function<std::string()>& call)
{
    // Only the five exception types below are caught; any other exception, such as a
    // std::runtime_error, leaves outcome and fails the test.
    try {
        return call();
    } catch (const EDAMUserException& exception) {
        return exception.description();
    } catch (const EDAMSystemException& exception) {
        return exception.description();
    } catch (const EDAMNotFoundException& exception) {
        return exception.description();
    } catch (const TApplicationException& exception) {
        // The number is the TApplicationException type: the rows expect 0 for an unknown error, 5
        // for a missing result and 6 for INTERNAL_ERROR.
        return "application " + std::to_string(exception.getType()) + ": " + exception.what();
    } catch (const TTransportException& exception) {
        return std::string("transport: ") + exception.what();
    }
}

// A reply written by hand, with or without the version word.
std::string craftedReply(const std::function<void(TProtocol&)>& write, bool strict = false)
{
    auto buffer = std::make_shared<TMemoryBuffer>();
    // The last argument is strict write. With it true the header starts with the version word;
    // with it false the header starts with the name's length.
    TBinaryProtocol protocol(buffer, 0, 0, false, strict);
    write(protocol);
    // The whole written buffer, ready to be served as an HTTP body.
    return buffer->getBufferAsString();
}

ScriptedReply thriftReply(std::string body)
{
    ScriptedReply reply = ScriptedReply::text(200, std::move(body));
    // The client's HTTP transport is given the Thrift content type, as a real service would send
    // it.
    reply.contentType = "application/x-thrift";
    return reply;
}

// A reply message holding the fields the function writes.
std::string replyWith(const std::string& call, const std::function<void(TProtocol&)>& fields)
{
    return craftedReply([&](TProtocol& out) {
        // Sequence id 0. The clients are shown taking the reply whatever its id.
        out.writeMessageBegin(call, apache::thrift::protocol::T_REPLY, 0);
        out.writeStructBegin("result");
        // Fields go between the struct's start and its stop. An empty function yields a result
        // with no field set, which every client turns into "unknown result".
        fields(out);
        out.writeFieldStop();
        out.writeStructEnd();
        out.writeMessageEnd();
    });
}

// Writes a user exception as the field with the given id, nested as a struct holding errorCode
// (field 1) and parameter (field 2); the rows pass id 1.
void userExceptionField(TProtocol& out, int16_t id, int32_t code, const std::string& parameter)
{
    out.writeFieldBegin("userException", apache::thrift::protocol::T_STRUCT, id);
    out.writeStructBegin("EDAMUserException");
    out.writeFieldBegin("errorCode", apache::thrift::protocol::T_I32, 1);
    out.writeI32(code);
    out.writeFieldEnd();
    out.writeFieldBegin("parameter", apache::thrift::protocol::T_STRING, 2);
    out.writeString(parameter);
    out.writeFieldEnd();
    out.writeFieldStop();
    out.writeStructEnd();
    out.writeFieldEnd();
}

// The generated exception that the fake service's handlers throw, so the service encodes it into
// the reply.
generated::EDAMUserException userException(int32_t code, const std::string& parameter)
{
    generated::EDAMUserException exception;
    exception.__set_errorCode(code);
    exception.__set_parameter(parameter);
    return exception;
}

std::string signIn(Clients& clients)
{
    // With the fake service's default handler the result carries token "token-1" and shard "s1",
    // as the rows expect "token-1 on s1".
    auto result = clients.userStore->authenticate("someone", "secret", "key", "shh");
    // An empty result reads "(none)", so a missing result can be told apart from an exception.
    if (!result)
        return "(none)";
    return result->authenticationToken()->str() + " on " + result->user()->shardId()->str();
}

} // namespace

TEST(EDAMClients, RequestsAreWhatGeneratedClientsWriteWithoutTheVersionWord)
{
    FakeNoteService service;
    ASSERT_TRUE(service.start());
    Clients clients(service);

    // The same note is built both as our record and as the generated struct, so the two createNote
    // bodies can be compared.
    auto note = ns::make<EDAMNote>();
    note->setTitle(ns::String::make("Title"));
    note->setContent(ns::String::make("<en-note/>"));
    note->setCreated(1234000);
    note->setTagNames(ns::MutableArray::make({ns::String::make("a"), ns::String::make("b")}));
    generated::Note generatedNote;
    generatedNote.__set_title("Title");
    generatedNote.__set_content("<en-note/>");
    generatedNote.__set_created(1234000);
    generatedNote.__set_tagNames({"a", "b"});

    // A call by our client, the path it must reach, and the same call written by the generated
    // client.
    struct Row
    {
        const char* name;
        std::string path;
        std::function<void()> ours;
        std::function<void(TBinaryProtocol&)> generated;
    };
    const std::string noteStore = std::string("/edam/note/") + FakeNoteService::Shard;
    const Row rows[] = {
        {"checkVersion", "/edam/user", [&] { clients.userStore->checkVersion("ShareCore EDMA", 1, 16); },
         [](TBinaryProtocol& p) {
             // The no-op deleter lets the generated client hold the loop's stack protocol in a
             // shared_ptr without deleting it.
             generated::UserStoreClient(std::shared_ptr<TProtocol>(&p, [](TProtocol*) {
             })).send_checkVersion("ShareCore EDMA", 1, 16);
         }},
        {"authenticate", "/edam/user",
         [&] { clients.userStore->authenticate("user", "pass", "key", "secret"); },
         [](TBinaryProtocol& p) {
             generated::UserStoreClient(std::shared_ptr<TProtocol>(&p, [](TProtocol*) {
             })).send_authenticate("user", "pass", "key", "secret");
         }},
        {"listNotebooks", noteStore, [&] { clients.noteStore->listNotebooks(std::string("token-1")); },
         [](TBinaryProtocol& p) {
             generated::NoteStoreClient(std::shared_ptr<TProtocol>(&p, [](TProtocol*) {
             })).send_listNotebooks("token-1");
         }},
        {"createNote", noteStore, [&] { clients.noteStore->createNote(std::string("token-1"), note); },
         [&](TBinaryProtocol& p) {
             generated::NoteStoreClient(std::shared_ptr<TProtocol>(&p, [](TProtocol*) {
             })).send_createNote("token-1", generatedNote);
         }},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        // Cleared so that lastRequest belongs to this row's call alone.
        service.server.clearRequests();
        // The reply is ignored; only the request that was sent matters here.
        row.ours();
        auto request = service.server.lastRequest();
        ASSERT_TRUE(request);
        EXPECT_EQ(request->path, row.path);
        auto expected = std::make_shared<TMemoryBuffer>();
        // The same non-strict settings as protocolFor, so the generated bytes also use the old
        // header.
        TBinaryProtocol protocol(expected, 0, 0, false, false);
        row.generated(protocol);
        EXPECT_EQ(request->body, expected->getBufferAsString());
        // The old header: the name's length first, no version word.
        ASSERT_GE(request->body.size(), 4u);
        // A strict header's first byte is the version word's high byte, which has its top bit set.
        // The length of a short name starts with a zero byte.
        EXPECT_EQ(request->body[0], '\0');
    }
    // The service decoded each call, in the order sent, with the arguments given.
    EXPECT_EQ(service.calls(), (std::vector<std::string>{"checkVersion(ShareCore EDMA,1,16)",
                                                         "authenticate(user,pass,key,secret)",
                                                         "listNotebooks(token-1)", "createNote(token-1)"}));
    ASSERT_EQ(service.createdNotes().size(), 1u);
    // The service's decoded note equals the generated struct, so every field set on our note
    // reached the wire.
    EXPECT_EQ(service.createdNotes()[0], generatedNote);
}

TEST(EDAMClients, AbsentStringArgumentsAreLeftOut)
{
    FakeNoteService service;
    ASSERT_TRUE(service.start());
    Clients clients(service);
    // The sign-in goes first, so the next two calls are requests 1 and 2.
    EXPECT_EQ(outcome([&] { return signIn(clients); }), "token-1 on s1");
    // User name and API key are absent; the expected body below holds only fields 2 and 4.
    clients.userStore->authenticate(std::nullopt, "pass", std::nullopt, "secret");
    clients.noteStore->createNote(std::nullopt, nullptr);

    auto requests = service.server.requests();
    ASSERT_EQ(requests.size(), 3u);
    auto expected = std::make_shared<TMemoryBuffer>();
    TBinaryProtocol protocol(expected, 0, 0, false, false);
    std::string password = "pass";
    std::string secret = "secret";
    // Written field by field because no generated call leaves fields 1 and 3 out.
    protocol.writeMessageBegin("authenticate", apache::thrift::protocol::T_CALL, 0);
    protocol.writeStructBegin("authenticate_args");
    protocol.writeFieldBegin("password", apache::thrift::protocol::T_STRING, 2);
    protocol.writeString(password);
    protocol.writeFieldEnd();
    protocol.writeFieldBegin("consumerSecret", apache::thrift::protocol::T_STRING, 4);
    protocol.writeString(secret);
    protocol.writeFieldEnd();
    protocol.writeFieldStop();
    protocol.writeStructEnd();
    protocol.writeMessageEnd();
    EXPECT_EQ(requests[1].body, expected->getBufferAsString());
    // createNote with neither argument: the header and an empty struct.
    EXPECT_EQ(requests[2].body, std::string("\0\0\0\x0a"
                                            "createNote\x01\0\0\0\0\0",
                                            20));
}

TEST(EDAMClients, EachKindOfReplyGivesItsResultOrRaises)
{
    // Makes a script that swaps the service's authenticate handler for one that throws a user
    // exception with this code and parameter.
    auto refusedWith = [](int32_t code, const char* parameter) {
        return [=](FakeNoteService& service) {
            // The handler ignores all four arguments.
            service.authenticate = [=](const std::string&, const std::string&, const std::string&,
                                       const std::string&) -> generated::AuthenticationResult {
                throw ::userException(code, parameter);
            };
        };
    };
    auto signInCall = [](Clients& clients) { return signIn(clients); };
    // Routes fixed bytes to a path, so every request to it gets them whatever was sent.
    auto crafted = [](const char* path, std::string body) {
        return [=](FakeNoteService& service) { service.server.route(path, thriftReply(body)); };
    };
    struct Row
    {
        const char* name;
        std::function<void(FakeNoteService&)> script;
        std::function<std::string(Clients&)> call;
        std::string expected;
    };
    // Each row has a script that shapes the service, a call, and the text outcome must give.
    const Row rows[] = {
        {"version accepted", [](FakeNoteService&) {},
         [](Clients& c) { return c.userStore->checkVersion("ShareCore EDMA", 1, 16) ? "yes" : "no"; }, "yes"},
        {"version refused",
         [](FakeNoteService& s) {
             // The service answers checkVersion with false, which the client returns as a plain
             // false, not an exception.
             s.checkVersion = [](const std::string&, int16_t, int16_t) { return false; };
         },
         [](Clients& c) { return c.userStore->checkVersion("ShareCore EDMA", 1, 16) ? "yes" : "no"; }, "no"},
        {"signed in", [](FakeNoteService&) {}, signInCall, "token-1 on s1"},
        {"signed in, reply without the version word", [](FakeNoteService& s) { s.strictReplies = false; },
         signInCall, "token-1 on s1"},
        {"user exception 8", refusedWith(8, "authenticationToken"), signInCall,
         "EDAMUserException(errorCode:8,parameter:\"authenticationToken\")"},
        {"user exception 9", refusedWith(9, "authenticationToken"), signInCall,
         "EDAMUserException(errorCode:9,parameter:\"authenticationToken\")"},
        {"user exception 2", refusedWith(2, "Note.title"), signInCall,
         "EDAMUserException(errorCode:2,parameter:\"Note.title\")"},
        {"user exception 6", refusedWith(6, "Note"), signInCall,
         "EDAMUserException(errorCode:6,parameter:\"Note\")"},
        {"system exception",
         [](FakeNoteService& s) {
             // A system exception thrown in the handler comes back as EDAMSystemException with its
             // code and message.
             s.authenticate = [](const std::string&, const std::string&, const std::string&,
                                 const std::string&) -> generated::AuthenticationResult {
                 generated::EDAMSystemException exception;
                 exception.__set_errorCode(1);
                 exception.__set_message("down for maintenance");
                 throw exception;
             };
         },
         signInCall, "EDAMSystemException(errorCode:1,message:\"down for maintenance\")"},
        {"application exception from the service",
         [](FakeNoteService& s) {
             s.authenticate = [](const std::string&, const std::string&, const std::string&,
                                 const std::string&) -> generated::AuthenticationResult {
                 // An exception of no declared kind arrives as application type 0, with its
                 // message intact, "%@" included.
                 throw std::runtime_error("the store %@ is closed");
             };
         },
         signInCall, "application 0: the store %@ is closed"},
        {"application exception of a given type",
         crafted("/edam/user",
                 craftedReply(
                     [](TProtocol& out) {
                         // This reply is written in strict form (the true below), so this row
                         // shows the client also reads the version word.
                         out.writeMessageBegin("authenticate", apache::thrift::protocol::T_EXCEPTION, 0);
                         // Written as the message body; INTERNAL_ERROR arrives as type 6.
                         TApplicationException(TApplicationException::INTERNAL_ERROR, "oops").write(&out);
                         out.writeMessageEnd();
                     },
                     true)),
         signInCall, "application 6: oops"},
        {"missing result of checkVersion",
         crafted("/edam/user", replyWith("checkVersion", [](TProtocol&) {})),
         [](Clients& c) { return c.userStore->checkVersion("x", 1, 16) ? "yes" : "no"; },
         "application 5: checkVersion failed: unknown result"},
        {"missing result of authenticate",
         crafted("/edam/user", replyWith("authenticate", [](TProtocol&) {})), signInCall,
         "application 5: authenticate failed: unknown result"},
        {"missing result of listNotebooks",
         crafted("/edam/note/s1", replyWith("listNotebooks", [](TProtocol&) {})),
         [](Clients& c) { return std::to_string(c.noteStore->listNotebooks(std::string("t"))->count()); },
         "application 5: listNotebooks failed: unknown result"},
        {"missing result of createNote", crafted("/edam/note/s1", replyWith("createNote", [](TProtocol&) {})),
         [](Clients& c) {
             return c.noteStore->createNote(std::string("t"), ns::make<EDAMNote>())->description();
         },
         "application 5: createNote failed: unknown result"},
        {"a message of a kind no protocol names is read as a reply",
         crafted("/edam/user", craftedReply([](TProtocol& out) {
                     // The header as an old-style peer writes it, with kind 9.
                     out.writeString(std::string("authenticate"));
                     // The header is written by hand because the type byte, 9, is not one of the
                     // message kinds; the client still reads the empty struct as the result.
                     out.writeByte(9);
                     out.writeI32(0);
                     out.writeStructBegin("result");
                     out.writeFieldStop();
                     out.writeStructEnd();
                 })),
         signInCall, "application 5: authenticate failed: unknown result"},
        {"a result of the wrong type is passed over",
         crafted("/edam/user",
                 replyWith("authenticate",
                           [](TProtocol& out) {
                               // Field 0 sent as an i32 rather than the result struct is skipped,
                               // not taken as the result.
                               out.writeFieldBegin("success", apache::thrift::protocol::T_I32, 0);
                               out.writeI32(1);
                               out.writeFieldEnd();
                               // An unknown field id is skipped too, so reading goes on to the
                               // user exception after it.
                               out.writeFieldBegin("later", apache::thrift::protocol::T_STRING, 9);
                               out.writeString(std::string("unknown"));
                               out.writeFieldEnd();
                               // The only field left that the client knows, so the call raises it.
                               userExceptionField(out, 1, 3, "later");
                           })),
         signInCall, "EDAMUserException(errorCode:3,parameter:\"later\")"},
        {"a result wins over an exception beside it",
         crafted("/edam/user", replyWith("checkVersion",
                                         [](TProtocol& out) {
                                             // The exception comes first on the wire, yet the
                                             // client returns the result, so success is checked
                                             // before any exception whatever the field order.
                                             userExceptionField(out, 1, 8, "x");
                                             out.writeFieldBegin("success", apache::thrift::protocol::T_BOOL,
                                                                 0);
                                             out.writeBool(true);
                                             out.writeFieldEnd();
                                         })),
         [](Clients& c) { return c.userStore->checkVersion("x", 1, 16) ? "yes" : "no"; }, "yes"},
        {"the user exception comes before the system exception",
         crafted("/edam/note/s1", replyWith("createNote",
                                            [](TProtocol& out) {
                                                // The fields arrive in id order 3, 2, 1; the client
                                                // raises the user exception, so its choice does not
                                                // follow wire order.
                                                out.writeFieldBegin("notFoundException",
                                                                    apache::thrift::protocol::T_STRUCT, 3);
                                                // An empty struct is enough to mark the field as
                                                // set.
                                                out.writeStructBegin("EDAMNotFoundException");
                                                out.writeFieldStop();
                                                out.writeStructEnd();
                                                out.writeFieldEnd();
                                                out.writeFieldBegin("systemException",
                                                                    apache::thrift::protocol::T_STRUCT, 2);
                                                out.writeStructBegin("EDAMSystemException");
                                                out.writeFieldStop();
                                                out.writeStructEnd();
                                                out.writeFieldEnd();
                                                userExceptionField(out, 1, 5, "Note.content");
                                            })),
         [](Clients& c) {
             return c.noteStore->createNote(std::string("t"), ns::make<EDAMNote>())->description();
         },
         "EDAMUserException(errorCode:5,parameter:\"Note.content\")"},
        {"notebooks in the service's order", [](FakeNoteService&) {},
         [](Clients& c) {
             // One token per notebook, each a guid followed by "* " for the default notebook or "
             // " otherwise, in the order the list holds.
             std::string names;
             auto notebooks = c.noteStore->listNotebooks(std::string(FakeNoteService::Token));
             for (std::size_t i = 0; i < notebooks->count(); ++i) {
                 auto notebook = ns::cast<EDAMNotebook>(notebooks->objectAtIndex(i));
                 // From the service's default notebooks this yields "nb-1 nb-2* ".
                 names += notebook->guid()->str() + (notebook->defaultNotebook() ? "* " : " ");
             }
             return names;
         },
         "nb-1 nb-2* "},
        {"no notebooks",
         [](FakeNoteService& s) {
             // An empty list is a set result, giving count 0 rather than "unknown result".
             s.listNotebooks = [](const std::string&) { return std::vector<generated::Notebook>(); };
         },
         [](Clients& c) { return std::to_string(c.noteStore->listNotebooks(std::string("t"))->count()); },
         "0"},
        {"note created", [](FakeNoteService&) {},
         [](Clients& c) {
             // Only the title is set; the service fills in the guid.
             auto note = ns::make<EDAMNote>();
             note->setTitle(ns::String::make("T"));
             auto created = c.noteStore->createNote(std::string("t"), note);
             // The returned note is the service's, with its guid "note-1" and the title sent.
             return created->guid()->str() + " " + created->title()->str();
         },
         "note-1 T"},
        {"note store's not-found exception",
         [](FakeNoteService& s) {
             // The note store's third exception kind, with the identifier and key it names.
             s.createNote = [](const std::string&, const generated::Note&) -> generated::Note {
                 generated::EDAMNotFoundException exception;
                 exception.__set_identifier("Note.notebookGuid");
                 exception.__set_key("nb-9");
                 throw exception;
             };
         },
         [](Clients& c) {
             return c.noteStore->createNote(std::string("t"), ns::make<EDAMNote>())->description();
         },
         "EDAMNotFoundException(identifier:\"Note.notebookGuid\",key:\"nb-9\")"},
        {"note store's user exception",
         [](FakeNoteService& s) {
             s.listNotebooks = [](const std::string&) -> std::vector<generated::Notebook> {
                 // The note store raises the user exception too, as EDAMUserException.
                 throw userException(9, "authenticationToken");
             };
         },
         [](Clients& c) { return std::to_string(c.noteStore->listNotebooks(std::string("t"))->count()); },
         "EDAMUserException(errorCode:9,parameter:\"authenticationToken\")"},
        {"HTTP 500", [](FakeNoteService& s) { s.server.route("/edam/user", ScriptedReply::text(500, "no")); },
         signInCall, "transport: Bad response from HTTP server: 500"},
        {"a reply cut short",
         crafted("/edam/user", replyWith("authenticate", [](TProtocol&) {}).substr(0, 10)), signInCall,
         "transport: No more data to read."},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        // A fresh service for each row, so one row's script or route never reaches the next.
        FakeNoteService service;
        ASSERT_TRUE(service.start());
        // The script runs before the clients are built and before any call is made.
        row.script(service);
        Clients clients(service);
        EXPECT_EQ(outcome([&] { return row.call(clients); }), row.expected);
    }
}

TEST(EDAMClients, ARefusedConnectionRaisesTheTransportsException)
{
    // A port on which the connection is refused, as the test's name states.
    testkit::ClosedPort closed;
    // Zero would leave no port to build the URL with.
    ASSERT_NE(closed.port(), 0);
    auto client = EDAMUserStoreClient::initWithProtocol(
        protocolFor("http://127.0.0.1:" + std::to_string(closed.port()) + "/edam/user"));
    // The call fails at connect, before any reply, and surfaces as the transport's exception.
    EXPECT_EQ(outcome([&] { return client->checkVersion("x", 1, 16) ? "yes" : "no"; }),
              "transport: Could not make HTTP request");
}

TEST(EDAMClients, RaisedServiceExceptionsAreNamedAfterTheirClass)
{
    FakeNoteService service;
    ASSERT_TRUE(service.start());
    // Thrown by the handler, so the client raises it after decoding the reply.
    service.authenticate = [](const std::string&, const std::string&, const std::string&,
                              const std::string&) -> generated::AuthenticationResult {
        throw userException(8, "authenticationToken");
    };
    Clients clients(service);
    // signIn must raise; reaching the next line means it returned.
    try {
        signIn(clients);
        ADD_FAILURE() << "nothing raised";
    } catch (const ns::Exception& exception) {
        // The name is the class's name, and the reason is "unknown" because nothing gave one.
        EXPECT_EQ(exception.name(), "EDAMUserException");
        EXPECT_EQ(exception.reason(), "unknown");
        // The base reference is the client's EDAMUserException, carrying the decoded fields.
        auto* user = dynamic_cast<const EDAMUserException*>(&exception);
        ASSERT_NE(user, nullptr);
        EXPECT_EQ(user->errorCode(), 8);
        // The code is marked as set, not just holding a value.
        EXPECT_TRUE(user->errorCodeIsSet());
        EXPECT_EQ(user->parameter()->str(), "authenticationToken");
    }
}
