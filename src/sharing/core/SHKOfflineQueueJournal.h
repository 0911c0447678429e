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
// by its own hash, still count, and a record whose hash holds over the bytes up to where whole records resume
// (its length changed, or its closing line feed never written) is read as the record it is. The queue keeps a
// damaged journal aside whole, so that nothing that could not be read is ever cut.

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

// The record at the offset, when its header reads in exactly the form written and its length frames it.
std::optional<SHKJournalRecord> SHKJournalRecordAt(std::string_view journal, std::size_t at);

// Reads the journal's bytes into records, resynchronising after damage on the next record that holds.
SHKJournalScan SHKScanJournal(std::string_view journal);
