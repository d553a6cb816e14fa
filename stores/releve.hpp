// The relevé of a device: its notebook's rows as a page of QR codes that any
// browser shows with no request, one code after another full screen, for the
// class's computer to read with its camera. zxing-cpp draws the codes.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "notebook/class_list.hpp"
#include "notebook/row.hpp"

namespace orbeline::releve {

// One code as inline SVG: its modules as black runs on white, a quiet zone of
// four modules around, error correction level M. Empty when the text is
// more than a QR code holds.
std::string qrSvg(std::string_view text);

// The self-contained page of the rows dated on `since` ("AAAA-MM-JJ") or
// after it (all when empty), and of the class list's pupils, packed for the
// device named `device` (capitals and digits: the computer's name does). A
// page saying there is nothing to collect when no row is left and the list
// names nobody. Empty when a code could not be drawn (recorded in the
// journal): the caller tells the teacher.
std::string relevePage(const std::vector<notebook::Row>& rows, std::string_view device,
                       std::string_view since = {},
                       const std::vector<notebook::ClassList::Pupil>& classList = {});

}  // namespace orbeline::releve
