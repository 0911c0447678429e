// The address book as the user meets it: velmo started on a vCard file of the user's, the people list
// opened from an empty tile, what it shows read from velmo's own dump.
#include "VelmoRun.h"
#include "foundation/FileManager.h"
#include "testing/TemporaryHome.h"

#include <gtest/gtest.h>

#include <string>

namespace {

std::string card(const std::string& name, const std::string& number)
{
    return "BEGIN:VCARD\r\nVERSION:3.0\r\nN:" + name + ";;;\r\nTEL;TYPE=CELL:" + number + "\r\nEND:VCARD\r\n";
}

TEST(ContactsScript, ACardThatIsNotUtf8LeavesEveryoneElseInThePeopleList)
{
    testkit::TemporaryHome home;
    std::string contacts = home.file("contacts.vcf");
    // The middle card was written in Latin-1: its ü is the single byte FC.
    ASSERT_TRUE(ns::FileManager::writeAtomically(contacts, card("Berg;Anna", "+46 70 111") +
                                                               card("M\xFCller;Jan", "+49 151 222") +
                                                               card("Zetterlund;Zoe", "+46 70 333")));
    VelmoRun run = runScript(home, "wait 0.5\ntap 55 98\nawait Anna\nwait 0.5\ndump\n",
                             {.options = "--contacts '" + contacts + "'"});
    ASSERT_EQ(run.status, 0) << run.err;
    for (const char* shown : {"\"Anna\"", "\"+46 70 111\"", "\"Zoe\"", "\"+46 70 333\""})
        EXPECT_NE(run.out.find(shown), std::string::npos) << shown << "\n" << run.out;
    EXPECT_EQ(run.out.find("+49 151 222"), std::string::npos) << run.out;
    EXPECT_NE(run.err.find("contact card at line 6 skipped: line 8 is not UTF-8 text"), std::string::npos)
        << run.err;
}

} // namespace
