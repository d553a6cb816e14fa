// orbeline: the options, the terminal or window platform, the program, and the one
// place where a run error or an exception becomes a report and an orderly end.
#include <iconv.h>
#include <langinfo.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>

#include <cctype>
#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <exception>
#include <memory>
#include <new>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/journal_sinks.hpp"
#include "app/session.hpp"
#include "app/start_up.hpp"
#include "console/console.hpp"
#include "console/cp437.hpp"
#include "platform/journal.hpp"
#include "stores/notebook_run.hpp"
#include "terminal/terminal_platform.hpp"
#include "version.hpp"
#ifdef ORBELINE_HAVE_WINDOW
#include "window/window_platform.hpp"
#endif

namespace {

constexpr std::string_view kHelp =
    "orbeline — entraînement à la lecture rapide pour l'école primaire, du CP au CM2.\n"
    "\n"
    "Usage : orbeline [--fenetre | --plein-ecran | --terminal] [--carnet FICHIER]\n"
    "                 [--journal FICHIER]\n"
    "        orbeline --carnet-de-la-classe\n"
    "        orbeline --bilan FICHIER... [--du AAAA-MM-JJ] [--au AAAA-MM-JJ]\n"
    "                 [--sortie BILAN.html] [--par-eleve]\n"
    "        orbeline --carnet CLASSE.csv --fusionner FICHIER...\n"
    "        orbeline --releve FICHIER [--depuis AAAA-MM-JJ] [--sortie RELEVE.html]\n"
    "        orbeline --releve-du-poste\n"
    "        orbeline [--help | --version]\n"
    "\n"
    "Lancé depuis le menu des applications, le programme ouvre sa propre fenêtre\n"
    "(Alt+Entrée ou F11 la met en plein écran, et l'en sort). Lancé dans un\n"
    "terminal, il occupe tout le terminal, qui doit offrir au moins 80 colonnes et\n"
    "25 lignes.\n"
    "L'enseignant choisit d'abord la classe la plus élevée dont les mots peuvent\n"
    "paraître ; les élèves passent ensuite au clavier l'un après l'autre : chacun\n"
    "se présente, puis choisit une évaluation de son niveau ou un entraînement.\n"
    "Un mot est montré en haut de l'écran, puis une liste de mots : l'élève\n"
    "appuie sur la barre d'espace dès qu'il l'a trouvé dans la liste, puis tape\n"
    "son numéro.\n"
    "\n"
    "Options :\n"
    "  --fenetre      ouvre la fenêtre du programme, même depuis un terminal\n"
    "  --plein-ecran  ouvre la fenêtre en plein écran\n"
    "  --terminal     reste dans le terminal, sans fenêtre\n"
    "  --carnet FICHIER\n"
    "                 garde les résultats de chaque élève dans le carnet de la\n"
    "                 classe, FICHIER (un tableau CSV que le tableur ouvre) ; il\n"
    "                 est créé s'il n'existe pas, et les lignes s'ajoutent à la fin\n"
    "  --carnet-de-la-classe\n"
    "                 ouvre la fenêtre avec le carnet ORBELINE/carnet.csv du dossier\n"
    "                 Documents (créé au besoin)\n"
    "  --bilan FICHIER...\n"
    "                 écrit le bilan du carnet FICHIER, une page HTML à ouvrir dans\n"
    "                 un navigateur et à imprimer, sur la sortie standard ; de\n"
    "                 plusieurs carnets, chaque ligne comptée une fois\n"
    "  --sortie BILAN.html\n"
    "                 avec --bilan ou --releve : écrit la page dans ce fichier\n"
    "  --par-eleve    avec --bilan : une page imprimée par élève\n"
    "  --du AAAA-MM-JJ, --au AAAA-MM-JJ\n"
    "                 avec --bilan : le bilan de ces jours seulement (compris)\n"
    "  --fusionner FICHIER...\n"
    "                 avec --carnet CLASSE.csv : ajoute à la fin de CLASSE.csv les\n"
    "                 lignes des carnets FICHIER qu'il n'a pas encore (celles des\n"
    "                 autres ordinateurs, apportées sur une clé USB), sans rien\n"
    "                 changer à ce qu'il contient\n"
    "  --releve FICHIER\n"
    "                 écrit le relevé du carnet FICHIER : une page de codes QR que\n"
    "                 la page d'ORBELINE d'un autre appareil lit avec sa caméra\n"
    "                 (« Relever un autre appareil »), par défaut à côté du carnet,\n"
    "                 releve-AAAA-MM-JJ.html\n"
    "  --depuis AAAA-MM-JJ\n"
    "                 avec --releve : les lignes de ce jour et des suivants\n"
    "  --releve-du-poste\n"
    "                 écrit le relevé du carnet de la classe (Documents/ORBELINE)\n"
    "                 et l'ouvre dans le navigateur\n"
    "  --journal FICHIER\n"
    "                 note dans FICHIER les incidents que l'élève n'a pas à voir\n"
    "                 (sans cette option : le journal du système, journalctl -t\n"
    "                 orbeline)\n"
    "  --help         affiche cette aide et s'arrête\n"
    "  --version      affiche la version et s'arrête\n"
    "\n"
    "Fin d'une séance : choisir « 3  FIN » au menu qui suit chaque activité, ou\n"
    "fermer la fenêtre. Aucune touche n'interrompt le programme (Ctrl+C est une\n"
    "touche comme une autre). Sans --carnet, rien n'est enregistré : tout ce qui a\n"
    "été tapé est perdu à la fin. Le carnet reste sur cet ordinateur : rien n'est\n"
    "envoyé ailleurs.\n"
    "\n"
    "État de sortie : 0 si tout s'est bien passé, 1 après une erreur, 2 pour une\n"
    "option fausse ou un carnet qui ne s'ouvre pas, 3 si des lignes du carnet n'ont\n"
    "pas pu y être écrites.\n";

void writeOut(int fd, std::string_view text) {
    while (!text.empty()) {
        const ssize_t n = ::write(fd, text.data(), text.size());
        if (n <= 0) return;
        text.remove_prefix(static_cast<std::size_t>(n));
    }
}

void complain(const std::string& message) {
    writeOut(2, "orbeline : " + message + "\n");
}

enum class Action { Run, Help, Version, Report, Merge, Releve, ReleveHere };
// Where the run goes: the window when there is no terminal, unless told.
enum class Front { Chosen, Window, FullScreen, Terminal };

struct Arguments {
    Action action = Action::Run;
    Front front = Front::Chosen;
    // The class notebook: --carnet's file, or the documents folder's.
    std::string notebook;
    bool classNotebook = false;
    // --bilan's notebook, --sortie's page, --par-eleve.
    std::vector<std::string> reportOf;
    std::string reportTo;
    // --fusionner's notebooks; --releve's notebook and --depuis.
    std::vector<std::string> mergeOf;
    bool merging = false;
    std::string releveOf;
    std::string since;
    bool pagePerPupil = false;
    orbeline::notebook::Period period;  // --du, --au
    // --journal's file; empty: the system log.
    std::string journal;
};

// The options that take a file name after them.
bool takesFile(std::string_view argument) {
    return argument == "--carnet" || argument == "--bilan" || argument == "--sortie" ||
           argument == "--journal" || argument == "--du" || argument == "--au" ||
           argument == "--fusionner" || argument == "--releve" || argument == "--depuis";
}

// Every argument must be an option we know; the first action decides, and
// so does the first choice of front-end.
std::optional<Arguments> parseArguments(int argc, char** argv) {
    std::optional<Action> action;
    std::optional<Front> front;
    Arguments arguments;
    for (int i = 1; i < argc; ++i) {
        const std::string_view argument(argv[i]);
        if (takesFile(argument)) {
            if (i + 1 >= argc || std::string_view(argv[i + 1]).empty()) {
                complain(
                    std::string(argument == "--du" || argument == "--au" || argument == "--depuis"
                                    ? "il manque la date après "
                                    : "il manque le nom du fichier après ") +
                    std::string(argument) + " (orbeline --help donne les options)");
                return std::nullopt;
            }
            const std::string file = argv[++i];
            // One notebook per report and one page: a second would be
            // silently dropped.
            if ((argument == "--bilan" && !arguments.reportOf.empty()) ||
                (argument == "--sortie" && !arguments.reportTo.empty()) ||
                (argument == "--fusionner" && arguments.merging) ||
                (argument == "--releve" && !arguments.releveOf.empty())) {
                complain(std::string(argument) +
                         " ne se donne qu'une fois (orbeline --help donne les options)");
                return std::nullopt;
            }
            if (argument == "--carnet") arguments.notebook = file;
            if (argument == "--sortie") arguments.reportTo = file;
            if (argument == "--journal") arguments.journal = file;
            if (argument == "--du") arguments.period.from = file;
            if (argument == "--au") arguments.period.to = file;
            if (argument == "--depuis") arguments.since = file;
            if (argument == "--releve") {
                arguments.releveOf = file;
                if (!action) action = Action::Releve;
            }
            // The notebooks that follow, up to the next option.
            if (argument == "--bilan" || argument == "--fusionner") {
                std::vector<std::string>& files =
                    argument == "--bilan" ? arguments.reportOf : arguments.mergeOf;
                files.push_back(file);
                while (i + 1 < argc && argv[i + 1][0] != '-' && argv[i + 1][0] != '\0')
                    files.emplace_back(argv[++i]);
                if (argument == "--fusionner") arguments.merging = true;
                if (!action) action = argument == "--bilan" ? Action::Report : Action::Merge;
            }
            continue;
        }
        if (argument == "--carnet-de-la-classe") {
            arguments.classNotebook = true;
            if (!front) front = Front::Window;
            continue;
        }
        if (argument == "--releve-du-poste") {
            if (!action) action = Action::ReleveHere;
            continue;
        }
        if (argument == "--par-eleve") {
            arguments.pagePerPupil = true;
            continue;
        }
        if (argument == "--fenetre" || argument == "--plein-ecran" || argument == "--terminal") {
            if (!front)
                front = argument == "--terminal"  ? Front::Terminal
                        : argument == "--fenetre" ? Front::Window
                                                  : Front::FullScreen;
            continue;
        }
        Action given;
        if (argument == "--help")
            given = Action::Help;
        else if (argument == "--version")
            given = Action::Version;
        else {
            complain(std::string(argument.starts_with('-') ? "option inconnue « "
                                                           : "argument inattendu « ") +
                     std::string(argument) + " » (orbeline --help donne les options)");
            return std::nullopt;
        }
        if (!action) action = given;
    }
    arguments.action = action.value_or(Action::Run);
    arguments.front = front.value_or(Front::Chosen);
    if (arguments.action == Action::Merge && arguments.notebook.empty()) {
        complain(
            "--fusionner va avec --carnet CLASSE.csv, le carnet qui reçoit les lignes "
            "(orbeline --help donne les options)");
        return std::nullopt;
    }
    if (arguments.action != Action::Releve && !arguments.since.empty()) {
        complain("--depuis va avec --releve FICHIER (orbeline --help donne les options)");
        return std::nullopt;
    }
    if (arguments.action == Action::Releve && arguments.pagePerPupil) {
        complain("--par-eleve va avec --bilan FICHIER (orbeline --help donne les options)");
        return std::nullopt;
    }
    if (arguments.action != Action::Report && arguments.action != Action::Releve &&
        (!arguments.reportTo.empty() || arguments.pagePerPupil)) {
        complain(
            "--sortie et --par-eleve vont avec --bilan FICHIER (orbeline --help donne les "
            "options)");
        return std::nullopt;
    }
    if (const std::string why =
            orbeline::notebook::periodRefusal(arguments.period, arguments.action == Action::Report);
        !why.empty()) {
        complain(why);
        return std::nullopt;
    }
    return arguments;
}

// The locale that decides the terminal's character set: the first of
// LC_ALL, LC_CTYPE and LANG that is set.
std::string_view ctypeLocale() {
    for (const char* name : {"LC_ALL", "LC_CTYPE", "LANG"}) {
        const char* value = std::getenv(name);
        if (value != nullptr && *value != '\0') return value;
    }
    return "";
}

// "UTF-8", "utf8", "Utf_8" alike.
bool isUtf8(std::string_view codeset) {
    std::string plain;
    for (char c : codeset)
        if (c != '-' && c != '_')
            plain += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return plain == "utf8";
}

// The locale's codeset: the part after the dot ("fr_FR.ISO-8859-1@euro"),
// else what the C library says of the locale when it has it ("fr_FR" is
// Latin-1 there); empty when nothing tells, or for C and POSIX, which often
// run in a UTF-8 terminal.
std::string localeCodeset(std::string_view locale) {
    if (locale.empty() || locale == "C" || locale == "POSIX") return {};
    const std::size_t dot = locale.find('.');
    if (dot != std::string_view::npos) {
        const std::string_view rest = locale.substr(dot + 1);
        return std::string(rest.substr(0, rest.find('@')));
    }
    std::string codeset;
    if (std::setlocale(LC_CTYPE, "") != nullptr) codeset = ::nl_langinfo(CODESET);
    std::setlocale(LC_CTYPE, "C");  // the program itself runs in C
    return codeset;
}

// A line in the terminal's own codeset where the C library can convert to
// it; otherwise as it is.
std::string inCodeset(const std::string& utf8, const std::string& codeset) {
    const iconv_t convert = ::iconv_open((codeset + "//TRANSLIT").c_str(), "UTF-8");
    if (convert == reinterpret_cast<iconv_t>(-1)) return utf8;
    std::string out(utf8.size() * 4, '\0');
    char* in = const_cast<char*>(utf8.data());
    std::size_t inLeft = utf8.size();
    char* to = out.data();
    std::size_t outLeft = out.size();
    const std::size_t done = ::iconv(convert, &in, &inLeft, &to, &outLeft);
    ::iconv_close(convert);
    if (done == static_cast<std::size_t>(-1)) return utf8;
    out.resize(out.size() - outLeft);
    return out;
}

// The screens are drawn in UTF-8: in a terminal that expects another
// character set, bytes of the frames would act as control codes.
bool codesetUsable() {
    const std::string_view locale = ctypeLocale();
    const std::string codeset = localeCodeset(locale);
    if (codeset.empty() || isUtf8(codeset)) return true;
    const std::string line = "orbeline : ce terminal attend le codage " + codeset + " (" +
                             std::string(locale) +
                             ") ; orbeline écrit en UTF-8 : lancez-le dans un terminal UTF-8 "
                             "(par exemple LANG=fr_FR.UTF-8).\n";
    writeOut(2, inCodeset(line, codeset));
    return false;
}

// The program needs a terminal that draws a full screen and sends keys.
bool terminalUsable() {
    if (!::isatty(0) || !::isatty(1)) {
        complain("l'entrée et la sortie standard doivent être un terminal.");
        return false;
    }
    const char* term = std::getenv("TERM");
    if (term == nullptr || *term == '\0' || std::string_view(term) == "dumb") {
        complain(std::string("ce terminal (TERM=") + (term ? term : "") +
                 ") ne sait pas afficher un écran entier ; lancez orbeline dans un terminal de "
                 "type xterm.");
        return false;
    }
    return codesetUsable();
}

int runInTerminal(orbeline::NotebookRun& notebook) {
    using namespace orbeline;
    // Everything the run needs, before the first screen.
    std::unique_ptr<terminal::TerminalPlatform> platform;
    std::unique_ptr<Console> console;
    const bool acquired = acquireOrReport(
        1,
        [&] {
            terminal::TerminalOptions options;
            options.render = terminal::renderOptionsFromEnvironment();
            options.guard = terminal::guardOptionsFromEnvironment();
            platform = std::make_unique<terminal::TerminalPlatform>(options);
            console = std::make_unique<Console>(*platform);
        },
        [&] {
            if (platform) platform->restore();
        });
    if (!acquired) return 1;

    const SessionOutcome outcome = runSession(*console, notebook.link(false));
    const std::string lost = notebook.finish(*console, outcome.status == 0);
    // The terminal first, so the messages land on the normal screen.
    platform->restore();
    writeOut(2, closingMessages(outcome) + lost);
    return outcome.status == 0 && !lost.empty() ? kNotebookIncomplete : outcome.status;
}

#ifdef ORBELINE_HAVE_WINDOW
// The program in its own window. A run error stays on the screen until a key
// or the window's closing.
int runInWindow(bool fullScreen, orbeline::NotebookRun& notebook) {
    using namespace orbeline;
    std::unique_ptr<window::WindowPlatform> platform;
    std::unique_ptr<Console> console;
    try {
        const bool acquired = acquireOrReport(
            2,
            [&] {
                window::WindowOptions options = window::windowOptionsFromEnvironment();
                options.fullScreen = fullScreen;
                platform = std::make_unique<window::WindowPlatform>(options);
                console = std::make_unique<Console>(*platform);
            },
            [&] { platform.reset(); });
        if (!acquired) return 1;
    } catch (const window::WindowUnavailable& e) {
        complain(std::string("la fenêtre ne s'ouvre pas (") + e.what() +
                 ") ; lancez orbeline --terminal dans un terminal.");
        return 2;
    }
    notebook.keepSparesInHomeFolders();
    const SessionOutcome outcome = runSession(*console, notebook.link(true));
    const std::string lost = notebook.finish(*console, outcome.status == 0);
    if (outcome.runError) {
        try {
            std::deque<KeyText> keys;
            while (keys.empty()) {
                platform->waitForKeys();
                platform->takeKeys(keys);
            }
        } catch (const SessionEnded&) {
            // Closed: the report is on the error output too.
        }
    }
    console.reset();
    platform.reset();
    writeOut(2, closingMessages(outcome) + lost);
    return outcome.status == 0 && !lost.empty() ? kNotebookIncomplete : outcome.status;
}
#endif

// Started from the menu: a page in the browser is what the teacher sees, so
// the page, or the page that says why there is none.
bool openInBrowser(const std::string& path) {
    pid_t child = 0;
    char* const args[] = {const_cast<char*>("xdg-open"), const_cast<char*>(path.c_str()), nullptr};
    if (::posix_spawnp(&child, "xdg-open", nullptr, nullptr, args, environ) != 0) {
        orbeline::journal::record("releve", "xdg-open", errno);
        return false;
    }
    int status = 0;
    while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// When no terminal reads the error output, the line also goes to a page of
// its own in the browser.
int releveRefused(const std::string& line) {
    complain(line);
    if (::isatty(2)) return 2;
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    const std::string path =
        std::string(runtime != nullptr && *runtime != '\0' ? runtime : "/tmp") +
        "/orbeline-releve-" + std::to_string(::getpid()) + ".html";
    std::string escaped;
    for (char c : line)
        escaped += c == '<'   ? std::string("&lt;")
                   : c == '&' ? std::string("&amp;")
                              : std::string(1, c);
    if (FILE* out = std::fopen(path.c_str(), "w")) {
        std::fprintf(out,
                     "<!DOCTYPE html>\n<html lang=\"fr\"><head><meta charset=\"utf-8\">"
                     "<title>ORBELINE — relevé impossible</title></head><body style=\"font:1.4rem "
                     "sans-serif;margin:2rem\"><h1>Le relevé de ce poste n'a pas pu être "
                     "écrit</h1><p>%s</p></body></html>\n",
                     escaped.c_str());
        if (std::fclose(out) == 0) openInBrowser(path);
    }
    return 2;
}

// --releve-du-poste: the class notebook's relevé, opened in the browser.
int releveHere() {
    std::string why;
    const std::string notebook = orbeline::classNotebookPath(why);
    if (notebook.empty())
        return releveRefused("le carnet de la classe est introuvable : " + why + ".");
    if (::access(notebook.c_str(), F_OK) != 0)
        return releveRefused("le carnet de la classe « " + notebook +
                             " » n'existe pas encore : aucun élève n'a travaillé avec le carnet "
                             "sur ce poste.");
    std::string output;
    std::string said;
    why = orbeline::writeReleve(notebook, {}, output, said);
    if (!why.empty()) return releveRefused(why);
    writeOut(1, said + "\n");
    if (!openInBrowser(output)) {
        complain("la page n'a pas pu être ouverte dans le navigateur : ouvrez « " + output +
                 " » vous-même.");
        return 1;
    }
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    const std::optional<Arguments> arguments = parseArguments(argc, argv);
    if (!arguments) return 2;
    const Action action = arguments->action;
    if (action == Action::Help) {
        writeOut(1, kHelp);
        return 0;
    }
    if (action == Action::Version) {
        writeOut(1, std::string("orbeline ") + orbeline::kVersion + "\n");
        return 0;
    }
    // Failures the user need not see go to the journal from here on.
    orbeline::FileJournal fileJournal;
    std::optional<orbeline::SystemJournal> systemJournal;
    if (!arguments->journal.empty()) {
        const std::string why = fileJournal.open(arguments->journal);
        if (!why.empty()) {
            complain(why + ".");
            return 2;
        }
        orbeline::journal::setSink(&fileJournal);
    } else {
        systemJournal.emplace();
        orbeline::journal::setSink(&*systemJournal);
    }
    struct SinkReset {
        ~SinkReset() { orbeline::journal::setSink(nullptr); }
    } sinkReset;
    if (action == Action::Report)
        return orbeline::writeReport(arguments->reportOf, arguments->reportTo,
                                     arguments->pagePerPupil, arguments->period);
    if (action == Action::Merge)
        return orbeline::mergeInto(arguments->notebook, arguments->mergeOf);
    if (action == Action::Releve) {
        std::string output = arguments->reportTo;
        std::string said;
        const std::string why =
            orbeline::writeReleve(arguments->releveOf, arguments->since, output, said);
        if (!why.empty()) {
            complain(why);
            return 2;
        }
        writeOut(1, said + "\n");
        return 0;
    }
    if (action == Action::ReleveHere) return releveHere();
    // The class notebook is opened before anything is shown: a notebook that
    // cannot be kept stops the program with one line, the terminal untouched.
    orbeline::NotebookRun notebook;
    if (arguments->classNotebook || !arguments->notebook.empty()) {
        std::string path = arguments->notebook;
        if (path.empty()) {
            std::string why;
            path = orbeline::classNotebookPath(why);
            if (path.empty()) {
                complain("le carnet de la classe ne peut pas être préparé : " + why + ".");
                return 2;
            }
        }
        const std::string why = notebook.open(path);
        if (!why.empty()) {
            complain(why);
            return 2;
        }
        // A size limit reached is a failed write the notebook handles, not
        // the end of the program.
        std::signal(SIGXFSZ, SIG_IGN);
    }
    Front front = arguments->front;
    if (front == Front::Chosen) {
        // Started from a terminal, the terminal; from the desktop, the window.
#ifdef ORBELINE_HAVE_WINDOW
        const bool inTerminal = ::isatty(0) && ::isatty(1);
        const bool display = orbeline::window::displayAvailable();
        front = inTerminal || !display ? Front::Terminal : Front::Window;
        if (!inTerminal && !display) {
            // One side redirected (orbeline > fichier): say which.
            if (::isatty(0) != ::isatty(1))
                complain(std::string(::isatty(0) ? "la sortie" : "l'entrée") +
                         " standard n'est pas un terminal (redirigée vers un fichier ?) et il n'y "
                         "a pas d'affichage graphique : lancez orbeline dans un terminal, sans "
                         "redirection.");
            else
                complain(
                    "ni terminal ni affichage graphique : lancez orbeline depuis le bureau "
                    "ou dans un terminal.");
            return 2;
        }
#else
        front = Front::Terminal;
#endif
    }
    if (front != Front::Terminal) {
#ifdef ORBELINE_HAVE_WINDOW
        if (!orbeline::window::displayAvailable()) {
            complain(
                "aucun affichage graphique pour la fenêtre (DISPLAY n'est pas défini) ; "
                "lancez orbeline --terminal dans un terminal.");
            return 2;
        }
        try {
            return runInWindow(front == Front::FullScreen, notebook);
        } catch (...) {
            complain("erreur interne inattendue.");
            return 1;
        }
#else
        complain("ce programme a été construit sans fenêtre ; lancez-le dans un terminal.");
        return 2;
#endif
    }
    if (!terminalUsable()) return 2;
    try {
        return runInTerminal(notebook);
    } catch (...) {
        // Whatever escaped, the platform's destructor gave the terminal back.
        complain("erreur interne inattendue.");
        return 1;
    }
}
