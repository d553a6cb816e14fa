// The notebook's file: UTF-8 with a byte-order mark, ';' between cells and a
// header row, so that a French spreadsheet opens it as it is. The reader takes
// back what spreadsheets make of it.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "notebook/row.hpp"

namespace orbeline::notebook {

// What a new file starts with: the byte-order mark and the header row.
std::string fileStart();
// One row as one line, quoted where a cell needs it, with its line end; ','
// between the cells for a file a spreadsheet saved that way. A cell a
// spreadsheet would take for a formula (it starts with = + - @, a tab or a
// carriage return, and is not a plain number) is written after an
// apostrophe, so that it stays text; the reader takes the apostrophe off.
std::string csvLine(const Row& row, char separator = ';');

// A file's own order of columns, from its header: for each of its cells,
// our column, or kColumnCount for one we do not know (written blank).
using Layout = std::vector<std::size_t>;
// The header this version writes.
Layout ownLayout();
// The header at the start of a file's text (its first line, read as the
// reader reads it): its layout and separator; false when that line is not
// a notebook's header.
bool readHeader(std::string_view text, Layout& layout, char& separator);
// The columns a row of ours needs that the layout lacks, by name. The
// offset from UTC is not one: without its column it goes into the date
// cell, as earlier versions wrote it. Nor are the columns after it, added
// later: see trailingColumns.
std::vector<std::string_view> missingColumns(const Layout& layout);
// The columns after the offset from UTC that the layout lacks, in their
// order. A file is never rewritten, so a header from before them stays: the
// writer puts them after the header's own cells, and the reader takes a
// row's cells beyond its header's as these columns, in this order (a
// spreadsheet keeps them on a re-save). Empty at the end of a row, the
// newer columns' cells are left out (a row without measures is written as
// before them), and the reader takes them as empty.
std::vector<std::size_t> trailingColumns(const Layout& layout);
// The row in the order of `layout`, blank where the file has a column we do
// not know, then the trailing columns it lacks.
std::string csvLine(const Row& row, const Layout& layout, char separator);

// A row the reader could not take, named for the teacher.
struct Unreadable {
    long line = 0;       // where it starts in the file, from 1
    std::string reason;  // in French
};

struct ReadResult {
    std::vector<Row> rows;
    std::vector<Unreadable> unreadable;
};

// Reads a notebook as written, or as a spreadsheet saved it again: ';' or
// ',' between cells, with or without the byte-order mark, CRLF, quoted
// cells, Latin-1 text, a header of an older version (missing columns stay
// empty, unknown ones are left out), a last row cut short. Headers met again
// further down (files put end to end) are followed. Dates come out as
// "2026-12-24 09:15:02" with the offset in its own column, whether the file
// had them so, in the earlier "2026-12-24T09:15:02+01:00" or in a
// spreadsheet's "24/12/2026 09:15". Every number it takes is finite and in
// range. Never fails: what it cannot read is counted and named. What it
// reads, written again and read back, gives the same rows.
ReadResult readNotebook(std::string_view text);

// The rows of `incoming` that `rows` lacks, appended to it in their order;
// how many were added.
std::size_t mergeRows(std::vector<Row>& rows, const std::vector<Row>& incoming);

// "29,52", "29.52", "29,5" as a number; false when the cell is not one.
bool parseDecimal(std::string_view text, double& value);

// The records of a CSV text as the notebook's reader splits them, for the
// files kept beside it: the byte-order mark dropped, ';' or ',' as the first
// line has it, quotes across line ends, cells in UTF-8 (Latin-1 converted),
// blanks around an unquoted cell trimmed.
struct CsvRecord {
    std::vector<std::string> cells;
    long line = 0;           // where it starts in the file, from 1
    bool ended = true;       // a line end closed it
    bool openQuote = false;  // the file ended inside a quoted cell
};
std::vector<CsvRecord> csvRecords(std::string_view text);

}  // namespace orbeline::notebook
