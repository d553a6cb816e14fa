#include "stores/releve.hpp"

#define ZX_USE_UTF8
#include <ZXing/BitMatrix.h>
#include <ZXing/MultiFormatWriter.h>

#include <set>
#include <stdexcept>

#include "notebook/pack.hpp"
#include "notebook/report.hpp"
#include "platform/journal.hpp"

namespace orbeline::releve {
namespace {

constexpr int kQuietZone = 4;
// Where the device's name starts in a code: after "ORBELINE:1:".
const std::size_t kNameAt =
    notebook::kPackMagic.size() + std::to_string(notebook::kPackVersion).size() + 2;
// zxing-cpp's levels 0..8 for a QR code: 4 is M.
constexpr int kLevelM = 4;

std::string escaped(std::string_view text) {
    return notebook::htmlEscaped(text);
}

std::string plural(std::size_t n, const char* one, const char* many) {
    return std::to_string(n) + " " + (n > 1 ? many : one);
}

// "2026-12-24" as "24/12/2026".
std::string frenchDay(std::string_view day) {
    if (day.size() != 10) return std::string(day);
    return std::string(day.substr(8, 2)) + "/" + std::string(day.substr(5, 2)) + "/" +
           std::string(day.substr(0, 4));
}

const char* const kStyle = R"(
html,body{margin:0;background:#fff;color:#000;font-family:sans-serif}
header{padding:1rem 2rem;font-size:1.3rem}
header h1{font-size:1.8rem;margin:0 0 .5rem}
nav{display:flex;gap:1rem;padding:0 2rem 1rem}
nav button{font-size:1.3rem;padding:.6rem 1.2rem}
.code{display:flex;flex-direction:column;align-items:center;justify-content:center;
 height:100vh;box-sizing:border-box;padding:1vh}
.code h2{font-size:2.2rem;margin:0 0 1vh}
.code svg{width:min(88vh,96vw);height:min(88vh,96vw)}
.seul header,.seul nav{display:none}
.seul .code{display:none}
.seul .code.vu{display:flex}
@media print{header,nav{display:block}nav{display:none}
 .code,.seul .code{display:flex;height:auto;page-break-after:always;break-after:page}
 .code svg{width:16cm;height:16cm}}
)";

// One code at a time from the first tap or key; the list of all of them
// before it, and for printing.
const char* const kScript = R"(
(function(){
var codes=document.querySelectorAll('.code');var at=-1;
function show(i){if(!codes.length)return;at=(i+codes.length)%codes.length;
document.body.classList.add('seul');
for(var k=0;k<codes.length;k++)codes[k].classList.toggle('vu',k===at);}
function quit(){document.body.classList.remove('seul');at=-1;}
document.getElementById('montrer').onclick=function(e){e.stopPropagation();
if(document.documentElement.requestFullscreen)document.documentElement.requestFullscreen().catch(function(){});
show(0);};
document.getElementById('imprimer').onclick=function(e){e.stopPropagation();window.print();};
document.addEventListener('click',function(){if(at>=0)show(at+1);});
document.addEventListener('keydown',function(e){if(at<0)return;
if(e.key==='Escape'){quit();return;}
if(e.key==='ArrowLeft'||e.key==='Backspace'||e.key==='PageUp')show(at-1);else show(at+1);
e.preventDefault();});
})();
)";

}  // namespace

std::string qrSvg(std::string_view text) {
    ZXing::BitMatrix matrix;
    try {
        ZXing::MultiFormatWriter writer(ZXing::BarcodeFormat::QRCode);
        writer.setEccLevel(kLevelM);
        writer.setMargin(0);
        matrix = writer.encode(std::string(text), 0, 0);
    } catch (const std::exception& e) {
        journal::record("releve", std::string("QR code not drawn: ") + e.what(), 0);
        return {};
    }
    const int n = matrix.width();
    const int side = n + 2 * kQuietZone;
    std::string path;
    for (int y = 0; y < matrix.height(); ++y) {
        for (int x = 0; x < n;) {
            if (!matrix.get(x, y)) {
                ++x;
                continue;
            }
            int run = 0;
            while (x + run < n && matrix.get(x + run, y)) ++run;
            // Appended piece by piece: g++ 12's -Wrestrict misreads a chain of +.
            path += 'M';
            path += std::to_string(x + kQuietZone);
            path += ' ';
            path += std::to_string(y + kQuietZone);
            path += 'h';
            path += std::to_string(run);
            path += "v1h-";
            path += std::to_string(run);
            path += 'z';
            x += run;
        }
    }
    const std::string s = std::to_string(side);
    return "<svg viewBox=\"0 0 " + s + " " + s +
           "\" shape-rendering=\"crispEdges\" role=\"img\"><rect width=\"" + s + "\" height=\"" +
           s + "\" fill=\"#fff\"/><path fill=\"#000\" d=\"" + path + "\"/></svg>";
}

std::string relevePage(const std::vector<notebook::Row>& all, std::string_view device,
                       std::string_view since,
                       const std::vector<notebook::ClassList::Pupil>& classList) {
    const std::vector<notebook::Row> rows = notebook::rowsSince(all, since);
    const std::vector<std::string> codes = notebook::packDevice(rows, classList, device);
    std::set<std::string> pupils;
    for (const notebook::Row& row : rows) pupils.insert(row[notebook::kPupil]);
    const std::string period = since.empty() ? "tout le carnet" : "depuis le " + frenchDay(since);
    // The device's name as the codes carry it.
    const std::string shown = codes.empty()
                                  ? std::string()
                                  : codes[0].substr(kNameAt, codes[0].find(':', kNameAt) - kNameAt);

    std::string html =
        "<!DOCTYPE html>\n<html lang=\"fr\"><head><meta charset=\"utf-8\">"
        "<meta name=\"viewport\" content=\"width=device-width,initial-scale=1\">"
        "<title>Relevé du carnet d'ORBELINE</title><style>";
    html += kStyle;
    html += "</style></head><body><header><h1>Relevé du carnet d'ORBELINE</h1><p>";
    if (codes.empty()) {
        html += "Aucune ligne à relever (" + escaped(period) + ").</p></header></body></html>\n";
        return html;
    }
    const std::string count = std::to_string(codes.size());
    html += "Appareil " + escaped(shown) + ", " + escaped(period) + " : " +
            (rows.empty() ? std::string("aucune ligne")
                          : plural(rows.size(), "ligne", "lignes") + ", " +
                                plural(pupils.size(), "élève", "élèves")) +
            (classList.empty() ? std::string()
                               : ", et la liste de la classe (" +
                                     plural(classList.size(), "élève", "élèves") + ")") +
            ", " + plural(codes.size(), "code", "codes") +
            ".</p><p>Sur l'ordinateur de la classe, "
            "bouton « Enseignant », « Relever un autre appareil », puis montrez chaque code à "
            "sa caméra. Touchez l'écran ou appuyez sur une touche pour passer au code suivant "
            "(Échap pour revenir ici).</p></header>"
            "<nav><button id=\"montrer\">Montrer les codes</button>"
            "<button id=\"imprimer\">Imprimer tous les codes</button></nav>\n";
    for (std::size_t k = 0; k < codes.size(); ++k) {
        const std::string svg = qrSvg(codes[k]);
        if (svg.empty()) return {};
        html += "<section class=\"code\"><h2>" + std::to_string(k + 1) + " sur " + count + "</h2>" +
                svg + "</section>\n";
    }
    html += "<script>";
    html += kScript;
    html += "</script></body></html>\n";
    return html;
}

}  // namespace orbeline::releve
