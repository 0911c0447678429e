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
// the uid of an entry that left; a line feed ends each. A kill tears only the last record, which is then
// shorter than its length says: it is ignored, and cut off before the next record is written. Anything
// else that does not read (a byte changed in a header or a body) is damage: the records after it, each
// checked by its own hash, still count, and nothing of the journal is cut.

// A record framed by its header's length; it is only to be trusted when its hash holds.
struct SHKJournalRecord
{
    char kind = 0; // '+' or '-'
    std::string_view payload;
    std::size_t start = 0; // of its header
    std::size_t end = 0;   // past its closing line feed
    bool holds = false;    // its hash
};

// Bytes passed over as damage.
struct SHKJournalSpan
{
    std::size_t start = 0;
    std::size_t length = 0;
};

// What a journal reads as: its records that hold and the damage between them, both in order; together
// they cover the journal up to `end`, and what follows `end` is a torn last record.
struct SHKJournalScan
{
    std::vector<SHKJournalRecord> records;
    std::vector<SHKJournalSpan> skipped;
    std::size_t end = 0; // where what may be cut off begins: a torn last record
    bool damaged = false;
    std::size_t hashed = 0; // bytes hashed to read it: a few times the journal's length at the most
};

// The hash a record's header gives of its payload: 64-bit FNV-1a.
uint64_t SHKJournalHash(std::string_view bytes);

// Appends one record of the kind ('+' or '-') holding the payload.
void SHKAppendJournalRecord(std::string& out, char kind, std::string_view payload);

// The record at the offset, when its header reads in exactly the form written and its length frames it.
std::optional<SHKJournalRecord> SHKJournalRecordAt(std::string_view journal, std::size_t at);

// Whether the text is what a write stopped partway leaves of a record: its beginning, shorter than its
// header says.
bool SHKIsTornJournalRecord(std::string_view text);

// Reads the journal's bytes into records, resynchronising after damage on the next record that holds.
SHKJournalScan SHKScanJournal(std::string_view journal);
