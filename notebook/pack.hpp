// Rows carried by QR codes, with no network: packed compactly, cut into
// parts that each say what they are, and read back in any order. Pure: the
// stores draw the codes and the camera reads them.
//
// A part is text of a QR code's alphanumeric set (5.5 bits a character):
//   ORBELINE:<format>:<device>:<k>/<n>:<part's CRC-32>:<whole's CRC-32>:<base45>
// The base45 (RFC 9285) carries the k-th slice of the whole: the rows sorted
// by date, session and trial, each cell "as the row above" (one bit), a
// number, a time in hundredths, a date as seconds since the row above, or a
// text said once and named by its number after. Format 1 is the rows alone;
// format 2 (a device with a class list) adds the list after them, inside the
// same whole so that the parts' count and checksums cover it: its number of
// pupils, then for each its name as written and its measures.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "notebook/class_list.hpp"
#include "notebook/row.hpp"

namespace orbeline::notebook {

inline constexpr std::string_view kPackMagic = "ORBELINE";
// The newest format, read and written; a device without a class list
// still writes the first, as versions before the list did.
inline constexpr int kPackVersion = 2;
inline constexpr int kPackRowsVersion = 1;
// The characters of one code: a version 16 QR code (81 modules a side) at
// error correction level M holds 656 in alphanumeric mode. At 88 % of a 10"
// tablet's height its modules are 1.35 mm, 2.5 pixels for a 720p laptop
// webcam at 50 cm (version 20: 2.1, too near the decoders' 2); M survives a
// reflection on 15 % of the code. bench/results/merge.md has the figures.
inline constexpr std::size_t kCodeChars = 656;

// The rows dated on `day` ("AAAA-MM-JJ") or after it; all rows when it is
// empty.
std::vector<Row> rowsSince(const std::vector<Row>& rows, std::string_view day);

// The codes that carry `rows` (each once, in their stable order) from the
// device named `device` (capitals and digits, at most 16; anything else is
// left out); each code at most `codeChars` characters. None for no row.
std::vector<std::string> packRows(const std::vector<Row>& rows, std::string_view device,
                                  std::size_t codeChars = kCodeChars);
// The same with the device's class list (its pupils, each once): codes
// even without a row when the list names a pupil.
std::vector<std::string> packDevice(const std::vector<Row>& rows,
                                    const std::vector<ClassList::Pupil>& classList,
                                    std::string_view device, std::size_t codeChars = kCodeChars);

// Codes read one at a time, in any order, from any number of devices.
class Collection {
public:
    struct Outcome {
        enum Kind { kRefused, kRead, kAlreadyRead, kComplete } kind = kRefused;
        std::string message;  // in French, for the teacher
        std::string device;
        int part = 0;  // k of n, from 1
        int parts = 0;
        std::vector<int> missing;  // the parts of this device still to read
        std::vector<Row> rows;     // kComplete: all the device's rows
        // kComplete: whether its codes carried a class list, and its pupils
        // (names folded, with their measures and as written).
        bool classListCame = false;
        std::vector<ClassList::Pupil> classList;
    };
    Outcome add(std::string_view code);
    // The devices begun and not complete, each with its missing parts named.
    std::vector<std::string> stillMissing() const;

private:
    struct Pending {
        std::string device;
        int format = 0;
        int parts = 0;
        std::map<int, std::string> slices;  // part -> its bytes
        bool complete = false;
    };
    std::map<std::string, Pending> pending_;  // by device and whole checksum
};

// CRC-32 (ISO-HDLC, as zlib computes it).
std::uint32_t crc32(std::string_view bytes);
// RFC 9285; decoding is false for text that is not base45.
std::string base45Encode(std::string_view bytes);
bool base45Decode(std::string_view text, std::string& bytes);

}  // namespace orbeline::notebook
