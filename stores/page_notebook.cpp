#include "stores/page_notebook.hpp"

#include <emscripten.h>

#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string_view>
#include <utility>

#include "console/cp437.hpp"
#include "notebook/class_list.hpp"
#include "notebook/csv.hpp"
#include "notebook/levels.hpp"
#include "notebook/merge.hpp"
#include "notebook/pack.hpp"
#include "notebook/report.hpp"
#include "notebook/session_id.hpp"
#include "platform/journal.hpp"
#include "platform/pacing.hpp"
#include "stores/page_import.hpp"

namespace {

// The page's half (web/panel.js, the teacher's panel).
// clang-format off
EM_JS(int, orbeline_notebook_on, (), {
    return typeof OrbelineNotebook !== 'undefined' && OrbelineNotebook.on() ? 1 : 0;
});
EM_JS(void, orbeline_notebook_append, (const char* line), {
    if (typeof OrbelineNotebook !== 'undefined') OrbelineNotebook.append(UTF8ToString(line));
});
// The class list the panel keeps replaced by `text`; 0 when the browser refuses.
EM_JS(int, orbeline_class_list_keep, (const char* text), {
    return typeof OrbelineClassList !== 'undefined' && OrbelineClassList.keepText(UTF8ToString(text)) ? 1 : 0;
});
// clang-format on

char* copied(const std::string& text) {
    char* out = static_cast<char*>(std::malloc(text.size() + 1));
    if (out != nullptr) std::memcpy(out, text.c_str(), text.size() + 1);
    return out;
}

}  // namespace

namespace orbeline {

const LevelLookup* pageLevels(notebook::Recorder& recorder);

// A page's session: its start in the browser's local time and a part drawn
// at random (getentropy is crypto.getRandomValues here), since tablets
// started together share the second.
std::string pageSession() {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    std::uint64_t bits = 0;
    if (::getentropy(&bits, sizeof bits) != 0) {
        journal::record("carnet", "getentropy pour l'identifiant de la séance", errno);
        // Still apart from another tablet's, most of the time: the clock's
        // finest part.
        timespec fine{};
        ::clock_gettime(CLOCK_REALTIME, &fine);
        bits = static_cast<std::uint64_t>(fine.tv_nsec) * 0x9E3779B97F4A7C15ull ^
               static_cast<std::uint64_t>(now);
        bits ^= bits >> 29;
    }
    return notebook::sessionId(local, bits);
}

PageNotebook::PageNotebook()
    : recorder_(
          std::make_unique<notebook::Recorder>(pageSession(), *this, pacing::kPollsPerSecond)) {
    // The page draws the letters apart for a pupil whose plan asks for it.
    recorder_->setSpacedLettersDrawn(true);
}

NotebookLink PageNotebook::link() {
    NotebookLink link;
    link.sink = recorder_.get();
    link.levels = pageLevels(*recorder_);
    if (orbeline_notebook_on())
        link.place = cp437::fromUtf8("ce navigateur, sur cet ordinateur (bouton « Enseignant »)");
    return link;
}

void PageNotebook::append(notebook::Row row) {
    // The date in the browser's local time, as the native file has it.
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    notebook::stampDate(row, local, local.tm_gmtoff);
    orbeline_notebook_append(notebook::csvLine(row).c_str());
}

}  // namespace orbeline

// Called by the panel. Each returns a string of malloc's that the panel
// gives back with orbeline_free.
extern "C" {

EMSCRIPTEN_KEEPALIVE char* orbeline_file_start() {
    return copied(orbeline::notebook::fileStart());
}

// The report of the days from `from` to `to` ("AAAA-MM-JJ", both included;
// empty: open), the panel's choice of period.
EMSCRIPTEN_KEEPALIVE char* orbeline_report(const char* csv, int pagePerPupil, const char* from,
                                           const char* to) {
    orbeline::notebook::ReportOptions options;
    options.pagePerPupil = pagePerPupil != 0;
    // A day that is none would leave out every row: the side stays open.
    for (auto [given, side] : {std::pair{from, &options.period.from}, {to, &options.period.to}})
        if (given != nullptr && orbeline::notebook::isDay(given)) *side = given;
    options.source = "ce navigateur";
    // The day printed on each pupil's page: the browser's local date.
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    char today[16] = "";
    if (localtime_r(&now, &local) != nullptr)
        std::strftime(today, sizeof today, "%Y-%m-%d", &local);
    options.printedOn = today;
    return copied(orbeline::notebook::reportHtml(orbeline::notebook::readNotebook(csv), options));
}

// The rows of a file's `size` bytes that `stored` lacks (stores/page_import.hpp):
// the bytes as they are, so that a spreadsheet's Windows-1252 is read as
// the native reader reads it.
EMSCRIPTEN_KEEPALIVE char* orbeline_import(const char* stored, const char* bytes, int size) {
    return copied(orbeline::pageImport(
        stored, std::string_view(bytes, size > 0 ? static_cast<std::size_t>(size) : 0)));
}

EMSCRIPTEN_KEEPALIVE void orbeline_free(char* text) {
    std::free(text);
}

// One file of several the teacher chose: the rows of its bytes that `stored`
// lacks, with the line that says what it gave: "added;unreadable\n" then
// countLine's line, then the rows to append, one CSV line each.
EMSCRIPTEN_KEEPALIVE char* orbeline_import_named(const char* stored, const char* name,
                                                 const char* bytes, int size) {
    using namespace orbeline::notebook;
    const ReadResult read =
        readNotebook(std::string_view(bytes, size > 0 ? static_cast<std::size_t>(size) : 0));
    const Merge merge = rowsToAppend(readNotebook(stored).rows, {read.rows});
    std::string text = std::to_string(merge.added.size()) + ";" +
                       std::to_string(read.unreadable.size()) + "\n" +
                       countLine(name, merge.counts.front()) + "\n";
    for (const Row& row : merge.added) text += csvLine(row);
    return copied(text);
}

// This device's name in its codes, from two random 32-bit numbers the page
// draws once and keeps.
EMSCRIPTEN_KEEPALIVE char* orbeline_device_id(unsigned high, unsigned low) {
    return copied(orbeline::notebook::deviceId((std::uint64_t{high} << 32) | low));
}

// The QR codes' texts that carry `csv`'s rows (those of `since`, "AAAA-MM-JJ",
// and after it; all for "") and the class list the panel keeps, from
// `device`: one a line.
EMSCRIPTEN_KEEPALIVE char* orbeline_pack(const char* csv, const char* device, const char* since) {
    using namespace orbeline::notebook;
    std::string text;
    for (const std::string& code :
         packDevice(rowsSince(readNotebook(csv).rows, since),
                    readClassList(orbeline::pageClassListText()).pupils, device))
        text += code + "\n";
    return copied(text);
}

namespace {
orbeline::notebook::Collection collection;  // the codes read since the camera opened
}

// The camera opened again: nothing read yet.
EMSCRIPTEN_KEEPALIVE void orbeline_collect_restart() {
    collection = orbeline::notebook::Collection();
}

// One code read: "<kind>\n<message>\n<class list's message>\n", kind one of
// refused, read, again, complete; complete: then the rows `stored` lacks, one
// CSV line each. The class list its codes carried is merged into the one the
// panel keeps at once (a second reading of it changes nothing).
EMSCRIPTEN_KEEPALIVE char* orbeline_collect(const char* stored, const char* code) {
    using namespace orbeline::notebook;
    Collection::Outcome outcome = collection.add(code);
    static constexpr const char* kinds[] = {"refused", "read", "again", "complete"};
    std::string text = std::string(kinds[outcome.kind]) + "\n" + outcome.message + "\n";
    std::string listSaid;
    if (outcome.kind == Collection::Outcome::kComplete && outcome.classListCame) {
        const ClassListMerge merge =
            mergeClassList(orbeline::pageClassListText(), outcome.classList);
        listSaid = merge.message;
        if (!merge.added.empty()) {
            if (orbeline_class_list_keep(merge.text.c_str()))
                listSaid += " Elle s'applique au prochain rechargement de la page.";
            else
                listSaid =
                    "Ce navigateur ne laisse pas garder la liste de la classe : " +
                    std::to_string(merge.added.size()) +
                    (merge.added.size() > 1 ? " élèves de l'autre appareil n'y sont pas ajoutés."
                                            : " élève de l'autre appareil n'y est pas ajouté.");
        }
    }
    text += listSaid + "\n";
    if (outcome.kind == Collection::Outcome::kComplete)
        for (const Row& row : rowsToAppend(readNotebook(stored).rows, {outcome.rows}).added)
            text += csvLine(row);
    return copied(text);
}

// The devices begun and not complete, one a line, each with its missing parts.
EMSCRIPTEN_KEEPALIVE char* orbeline_collect_missing() {
    std::string text;
    for (const std::string& line : collection.stillMissing()) text += line + "\n";
    return copied(text);
}
}

namespace {
// clang-format off
EM_JS(char*, orbeline_class_list_text, (), {
    var text = typeof OrbelineClassList !== 'undefined' ? OrbelineClassList.text() : "";
    var size = lengthBytesUTF8(text) + 1;
    var p = _malloc(size);
    stringToUTF8(text, p, size);
    return p;
});
// clang-format on

// The rows the panel keeps (web/panel.js), or null while the browser's
// storage is not read yet.
// clang-format off
EM_JS(char*, orbeline_notebook_rows, (), {
    if (typeof OrbelineNotebook === 'undefined') return 0;
    var text = OrbelineNotebook.rows();
    if (text === null) return 0;
    var size = lengthBytesUTF8(text) + 1;
    var p = _malloc(size);
    stringToUTF8(text, p, size);
    return p;
});
// clang-format on

// Read when the first returning pupil signs in (the storage is read by then,
// it opens with the page), then told of this run's evaluations. Nothing
// while the notebook is off.
class PageLevels final : public orbeline::LevelLookup {
public:
    std::string levelOf(std::string_view name) const override {
        if (!orbeline_notebook_on()) return {};
        if (!read_) {
            char* rows = orbeline_notebook_rows();
            if (rows == nullptr) return {};
            last_ = orbeline::notebook::LastLevels(
                orbeline::notebook::readNotebook(orbeline::notebook::fileStart() + rows).rows);
            std::free(rows);
            read_ = true;
        }
        return last_.levelOf(orbeline::notebook::foldedName(orbeline::cp437::toUtf8(name)));
    }
    orbeline::notebook::LastLevels& last() const { return last_; }

private:
    mutable orbeline::notebook::LastLevels last_;
    mutable bool read_ = false;
};

}  // namespace

namespace orbeline {

std::string pageClassListText() {
    char* text = orbeline_class_list_text();
    std::string out = text != nullptr ? text : "";
    std::free(text);
    return out;
}

const LevelLookup* pageLevels(notebook::Recorder& recorder) {
    static PageLevels levels;
    recorder.tell(&levels.last());
    return &levels;
}

}  // namespace orbeline
