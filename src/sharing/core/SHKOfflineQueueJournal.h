#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// The framing of the offline queue's journal, apart from the queue that reads and writes it.
//
// The journal holds what changed since the list file was written, one record per change, each written
// and synced at once: "+ <length> <hash>\n" and an entry's property-list text, or "- <length> <hash>\n" and
// the uid of an entry that left; a line feed ends each. Anything that does not read is damage: a byte
// changed in a header or a body, or the last record cut short by a kill. The records after it, each checked
// by its own hash, still count. A record whose header is whole is read as the record it is where its hash
// holds over the bytes after it up to a line feed, a header or the end (its length changed, or its closing
// line feed never written), whatever follows it. An entry's text is written so that no line inside it reads
// as a header. The queue keeps aside the bytes that could not be read (the whole journal when nothing in it
// could be), so that nothing that could not be read is ever cut.

// A record framed by its header's length; it is only to be trusted when its hash holds.
struct SHKJournalRecord
{
    char kind = 0; // '+' or '-'
    std::string_view payload;
    std::size_t start = 0; // of its header
    std::size_t end = 0;   // past its closing line feed (or its payload, where a write left that out)
    bool holds = false;    // its hash
    bool reframed = false; // read although its length or its closing line feed was wrong
};

// Bytes passed over as damage.
struct SHKJournalSpan
{
    std::size_t start = 0;
    std::size_t length = 0;
};

// What a journal reads as: its records that hold and the damage between them, both in order; together
// they cover the whole journal.
struct SHKJournalScan
{
    std::vector<SHKJournalRecord> records;
    std::vector<SHKJournalSpan> skipped;
    bool damaged = false;   // something was skipped, or a record was read whose framing was wrong
    std::size_t hashed = 0; // bytes hashed to read it: a few times the journal's length at the most
};

// The hash a record's header gives of its payload: 64-bit FNV-1a.
uint64_t SHKJournalHash(std::string_view bytes);

// Appends one record of the kind ('+' or '-') holding the payload.
void SHKAppendJournalRecord(std::string& out, char kind, std::string_view payload);

// An entry's property-list text as its record holds it: a line feed that would end something shaped like a
// header is written as a character reference, which reads back as the same line feed. In a property list
// only a text holds the spaces a header needs, so every such line feed is a text's own. Lines that a share's
// text holds are then never taken for records when the journal is searched after damage.
std::string SHKJournalEntryText(std::string_view xml);

// The record at the offset, when its header reads in exactly the form written and its length frames it.
std::optional<SHKJournalRecord> SHKJournalRecordAt(std::string_view journal, std::size_t at);

// Reads the journal's bytes into records, resynchronising after damage on the next record that holds.
SHKJournalScan SHKScanJournal(std::string_view journal);
