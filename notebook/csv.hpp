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
// between the cells for a file a spreadsheet saved that way.
std::string csvLine(const Row& row, char separator = ';');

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
// further down (files put end to end) are followed. Never fails: what it
// cannot read is counted and named.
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
