/*
 * Turns the command line into a CommandLine through CLI11, builds the help text from the same
 * option table, reads config files of vid and pid lines, and chooses the USB IDs. ParseCommandLine
 * resets the options, registers each row through AddOption, whose callbacks pass every value to
 * the row's store function and keep the first error any of them gives. Before the library parses,
 * it refuses a required value that begins with "--". After parsing it reports leftover arguments,
 * then applies the cross-option rules in CheckRunOptions. ChooseUsbIds takes each ID from the
 * command line first, then the config file, then the defaults.
 */
#include "session/command_line.h"

#include "session/trace_writer.h"

#include <CLI/CLI.hpp>
#include <algorithm>
#include <charconv>
#include <cstdio>
#include <vector>

#include "common/file_io.h"
#include "hid/dongle_listing.h"

namespace sonvik {

namespace {

// Strips blanks, tabs and carriage returns from both ends; all-blank text gives an empty view. For
// example " vid = 1\r" becomes "vid = 1".
std::string_view Trim(std::string_view text) {
    const auto nFirst = text.find_first_not_of(" \t\r");
    if (nFirst == std::string_view::npos) {
        return {};
    }
    const auto nLast = text.find_last_not_of(" \t\r");
    return text.substr(nFirst, nLast - nFirst + 1);
}

bool ParseIdOption(std::string_view name, std::string_view value, std::optional<std::uint32_t>& id,
                   std::string& error) {
    std::uint32_t nId = 0;
    if (!ParseUsbId(value, nId)) {
        error = std::string(name) + ": '" + std::string(value) +
                "' is not a USB ID (0 to 0xFFFF, in hex with 0x or in decimal)";
        return false;
    }
    id = nId;
    return true;
}

// A run needs nobody at the console, and JUnit results need a run.
bool CheckRunOptions(const CommandLine& options, std::string& error) {
    // An else chain, so only the first rule broken is reported; the function answers true only
    // when none matched. An unset controlEndpoint never compares equal to "-".
    if (options.junitFile && options.runFiles.empty()) {
        error = "--junit needs --run";
    } else if (options.traceFolder && options.runFiles.empty()) {
        error = "--trace-dir needs --run";
    } else if (options.bConsole && !options.runFiles.empty()) {
        error = "--run and --console cannot be used together";
    } else if (options.bList && (options.bConsole || !options.runFiles.empty())) {
        error = "--list lists and ends: it cannot be used with --run or --console";
    } else if (options.recordFile &&
               (options.bList || !options.runFiles.empty() || !options.convertFiles.empty())) {
        error =
            "--record records a session with the window or the console: it cannot be used "
            "with --run, --list or --convert";
    } else if (options.controlEndpoint &&
               (options.bList || !options.runFiles.empty() || !options.convertFiles.empty())) {
        error =
            "--control serves a session with the window: it cannot be used with --run, "
            "--list or --convert";
    } else if (options.controlEndpoint == "-" && options.bConsole) {
        error = "--control - and --console both read standard input: use one";
    } else if (options.controlEndpoint == "-" && options.traceFile == "-") {
        error = "--control - and --trace - both write standard output: use one";
    } else if (!options.convertFiles.empty() && options.convertFiles.size() != 2) {
        error = "--convert needs two files: the text trace and the pcapng trace to write";
    } else if (!options.convertFiles.empty() &&
               (options.bList || options.bConsole || !options.runFiles.empty() ||
                options.traceFile || options.pcapngTraceFile)) {
        error =
            "--convert converts and ends: it cannot be used with --run, --console, --list or "
            "--trace";
    }
    return error.empty();
}

// Each option once: its name, its value's name (none for a flag), its help, and how its value
// is stored. The parser and the help text are both made from these rows.
struct OptionRow {
    std::string_view name;
    std::string_view valueName;          // one word for each value the option takes
    std::string_view help;               // {vid} and {pid} stand for the defaults
    std::string_view helpWithoutStdout;  // where the program has no standard output
    bool bStandardErrorOnly;             // listed only where there is a standard error
    bool bRepeatable;                    // each value kept, in order; else the last one counts
    // Stores the value (none for a flag); answers an error, empty when the value is good.
    std::string (*store)(CommandLine& options, std::string_view value);
};

// The bool result is dropped: the error text alone tells the caller, empty when the value was
// stored.
std::string StoreId(std::string_view name, std::string_view value,
                    std::optional<std::uint32_t>& id) {
    std::string error;
    ParseIdOption(name, value, id, error);
    return error;
}

std::string StoreFile(std::string_view name, std::string_view value,
                      std::optional<std::string>& file) {
    // An empty value, as in "--junit=", is refused rather than stored as a file name.
    if (value.empty()) {
        return std::string(name) + " needs a file name";
    }
    file = std::string(value);
    return {};
}

// One trace of each kind: a second of the same kind would silently take the first one's place.
std::string StoreTrace(CommandLine& options, std::string_view value) {
    // A name IsPcapngTraceName accepts goes to the pcapng slot and any other to the text slot; a
    // second name for a filled slot is refused, naming the first.
    const bool bPcapng = IsPcapngTraceName(value);
    std::optional<std::string>& file = bPcapng ? options.pcapngTraceFile : options.traceFile;
    if (file) {
        std::string error = "--trace ";
        error.append(value).append(": a ").append(bPcapng ? "pcapng" : "text");
        return error.append(" trace is given already (")
            .append(*file)
            .append("); one of each may be given");
    }
    return StoreFile("--trace", value, file);
}

std::string AddFile(std::string_view name, std::string_view value,
                    std::vector<std::string>& files) {
    std::optional<std::string> file;
    std::string error = StoreFile(name, value, file);
    // Only a stored, non-empty name is added; otherwise the error from StoreFile is passed on.
    if (file) {
        files.push_back(*file);
    }
    return error;
}

// The row order is the help text's order. Each store is a lambda without captures, so it converts
// to the plain function pointer the constexpr table needs.
constexpr OptionRow kOptions[] = {
    {"--vid", "ID", "USB vendor ID to look for (default {vid})", "", false, false,
     [](CommandLine& o, std::string_view v) { return StoreId("--vid", v, o.vendorId); }},
    {"--pid", "ID", "USB product ID to look for (default {pid})\nIDs are hex with 0x, or decimal",
     "", false, false,
     [](CommandLine& o, std::string_view v) { return StoreId("--pid", v, o.productId); }},
    {"--simulate", "", "run against the built-in simulated dongle", "", false, false,
     [](CommandLine& o, std::string_view) { return (o.bSimulate = true, std::string()); }},
    {"--trace", "FILE",
     "append a timed trace of every report to FILE (- for standard output);\nFILE.pcapng is "
     "written as pcapng, for Wireshark; one of each may be given",
     "append a timed trace of every report to FILE; FILE.pcapng is\nwritten as pcapng, for "
     "Wireshark; one of each may be given",
     false, true, [](CommandLine& o, std::string_view v) { return StoreTrace(o, v); }},
    {"--console", "", "also take commands on standard input", "", false, false,
     [](CommandLine& o, std::string_view) { return (o.bConsole = true, std::string()); }},
    {"--run", "FILE",
     "run the scenario file unattended and print its verdict; may be\ngiven more than once (exit "
     "status 0 passed, 1 failed, 2 invalid)",
     "", false, true,
     [](CommandLine& o, std::string_view v) { return AddFile("--run", v, o.runFiles); }},
    {"--junit", "FILE", "also write the run's verdicts to FILE as JUnit XML", "", false, false,
     [](CommandLine& o, std::string_view v) { return StoreFile("--junit", v, o.junitFile); }},
    {"--trace-dir", "DIR",
     "also write each scenario file's own traces into DIR, as NAME.trace\nand NAME.pcapng; "
     "with --junit, each result names them",
     "", false, false,
     [](CommandLine& o, std::string_view v) { return StoreFile("--trace-dir", v, o.traceFolder); }},
    {"--record", "FILE",
     "write the session as a scenario file to FILE when the program\nends: what was pressed, "
     "set and sent, and what the unit did",
     "", false, false,
     [](CommandLine& o, std::string_view v) { return StoreFile("--record", v, o.recordFile); }},
    {"--control", "[PATH]",
     "take requests from test harnesses, as JSON lines: - on standard\ninput and output, else "
     "on a local socket only this user may use\n(PATH, or one named after the process)",
     "take requests from test harnesses, as JSON lines, on a named\npipe only this user may "
     "use (PATH, or one named after the process);\n- on standard input and output",
     false, false,
     [](CommandLine& o, std::string_view v) {
         // The value is kept as given, with no check here; the rules that use it are in
         // CheckRunOptions.
         return (o.controlEndpoint = std::string(v), std::string());
     }},
    {"--list", "",
     "list the matching dongles present, and whether another Sonvik\nholds each, then end", "",
     false, false,
     [](CommandLine& o, std::string_view) { return (o.bList = true, std::string()); }},
    {"--device", "ID",
     "take only the dongle with this serial number, path or USB\nlocation (as --list shows them)",
     "", false, false,
     [](CommandLine& o, std::string_view v) {
         // Refused before anything is stored, so a rejected --device leaves the option unset.
         if (!IsWellFormedDeviceId(v)) {
             return "--device: '" + std::string(v) +
                    "' is not a serial number, path or location (see --list)";
         }
         o.device = std::string(v);
         return std::string();
     }},
    {"--convert", "IN OUT",
     "write the text trace IN as the pcapng trace OUT, for Wireshark,\nthen end", "", false, false,
     [](CommandLine& o, std::string_view v) { return AddFile("--convert", v, o.convertFiles); }},
    {"--debug", "", "write the diagnostic lines to standard error", "", true, false,
     [](CommandLine& o, std::string_view) { return (o.bDebug = true, std::string()); }},
    {"--help", "", "show this text", "", false, false,
     [](CommandLine& o, std::string_view) { return (o.bHelp = true, std::string()); }},
    {"--version", "", "show the version", "", false, false,
     [](CommandLine& o, std::string_view) { return (o.bVersion = true, std::string()); }},
};

// Tags of up to 12 characters are padded to 14, with the help following on the same line after the
// two-blank margin; longer tags, such as "--trace-dir DIR" at 15, put the help on the next line
// indented 16.
constexpr std::size_t kHelpColumn = 14;  // the width of "--name VALUE" and its blanks

// Registers a row with the library; its value goes through the row's store, and the first
// error any row gives is kept.
void AddOption(CLI::App& app, const OptionRow& row, CommandLine& options, std::string& error) {
    // --help also answers to -h, since the library's own help flag is turned off in
    // ParseCommandLine.
    const std::string names =
        row.name == "--help" ? "-h," + std::string(row.name) : std::string(row.name);
    // Only the first error is kept, so a later row that succeeds cannot clear it and a later error
    // cannot replace it.
    const auto keep = [&error](std::string text) {
        if (error.empty()) {
            error = std::move(text);
        }
    };
    if (row.valueName.empty()) {
        // A flag's store is called with an empty value.
        app.add_flag_callback(names, [&options, &row, keep] { keep(row.store(options, {})); });
        return;
    }
    CLI::Option* pOption = app.add_option_function<std::vector<std::string>>(
        names, [&options, &row, keep](const std::vector<std::string>& values) {
            for (const std::string& value : values) {
                keep(row.store(options, value));
            }
        });
    // One value, plus one for each blank in the value's name: "IN OUT" gives 2, "FILE" gives 1.
    const auto nValues = 1 + std::count(row.valueName.begin(), row.valueName.end(), ' ');
    if (row.valueName.starts_with('[')) {
        pOption->expected(0, 1);  // [VALUE]: it may be left out
    } else {
        pOption->expected(static_cast<int>(nValues));
    }
    // Repeatable rows keep every value in order; the others keep the last occurrence.
    pOption->multi_option_policy(row.bRepeatable ? CLI::MultiOptionPolicy::TakeAll
                                                 : CLI::MultiOptionPolicy::TakeLast);
}

void ReplaceAll(std::string& text, std::string_view from, const std::string& to) {
    for (auto nAt = text.find(from); nAt != std::string::npos;
         nAt = text.find(from, nAt + to.size())) {
        text.replace(nAt, from.size(), to);
    }
}

std::string HexId(std::uint32_t nValue) {
    char szText[16];
    // At least four upper-case hex digits: 0x12AB, or 0x00FF for 255.
    std::snprintf(szText, sizeof szText, "0x%04X", static_cast<unsigned>(nValue));
    return szText;
}

}  // namespace

bool ParseUsbId(std::string_view text, std::uint32_t& nId) {
    // A "0x" or "0X" prefix switches to base 16. The whole rest must be digits: "0x" alone leaves
    // empty text, "12z" stops early, "65536" exceeds 0xFFFF, and "-1" or "+5" are not accepted by
    // from_chars. Each of these fails and leaves nId untouched.
    int nBase = 10;
    if (text.starts_with("0x") || text.starts_with("0X")) {
        text.remove_prefix(2);
        nBase = 16;
    }
    std::uint32_t nValue = 0;
    const auto [pEnd, error] =
        std::from_chars(text.data(), text.data() + text.size(), nValue, nBase);
    if (text.empty() || error != std::errc() || pEnd != text.data() + text.size() ||
        nValue > 0xFFFF) {
        return false;
    }
    nId = nValue;
    return true;
}

bool ParseCommandLine(std::span<const std::string_view> args, CommandLine& options,
                      std::string& error) {
    // Both are reset so a repeated call starts clean; error is shared with the option callbacks
    // through AddOption.
    options = CommandLine{};
    error.clear();
    CLI::App app;
    app.set_help_flag();  // --help is a row of the table, not the library's own
    // Unknown arguments are kept rather than thrown, so they can be reported below with the
    // program's own message.
    app.allow_extras();
    for (const OptionRow& row : kOptions) {
        AddOption(app, row, options, error);
    }
    // A missing value must not take the next option for its own: --trace --simulate would write a
    // trace named "--simulate" and drive real hardware.
    for (std::size_t i = 0; i + 1 < args.size(); ++i) {
        const auto* pRow = std::find_if(std::begin(kOptions), std::end(kOptions),
                                        [&](const OptionRow& row) { return row.name == args[i]; });
        // Only rows whose value is required are checked; an optional "[PATH]" row may be followed
        // by another option. "--trace=--simulate" passes, since that whole token matches no row
        // name.
        if (pRow != std::end(kOptions) && !pRow->valueName.empty() &&
            !pRow->valueName.starts_with('[') && args[i + 1].starts_with("--")) {
            error = std::string(args[i]) + " needs a value; one that starts with -- is given as " +
                    std::string(args[i]) + "=" + std::string(args[i + 1]);
            return false;
        }
    }
    // The library takes its arguments last first.
    std::vector<std::string> argv(args.rbegin(), args.rend());
    try {
        app.parse(argv);
    } catch (const CLI::ArgumentMismatch& mismatch) {
        // Only the text before the first colon of the library's message is kept, with "needs a
        // value" after it.
        const std::string what = mismatch.what();
        error = what.substr(0, what.find(':')) + " needs a value";
        return false;
    } catch (const std::exception& other) {  // the library's other refusals
        error = other.what();
        return false;
    }
    // A store's refusal, already in error, is reported in preference to leftovers.
    if (error.empty() && !app.remaining().empty()) {
        error = "unknown option '" + app.remaining().front() + "' (see --help)";
    }
    // A bare "--" is refused explicitly, whatever the library made of it.
    if (error.empty() && std::find(args.begin(), args.end(), "--") != args.end()) {
        error = "unknown option '--' (see --help)";
    }
    // The combination rules run only once every value has parsed without error.
    return error.empty() && CheckRunOptions(options, error);
}

std::string OptionsHelp(bool bHasStandardError, std::uint32_t nDefaultVendorId,
                        std::uint32_t nDefaultProductId) {
    std::string text;
    for (const OptionRow& row : kOptions) {
        // Rows for standard error only, such as --debug, are left out of help shown where there is
        // none.
        if (row.bStandardErrorOnly && !bHasStandardError) {
            continue;
        }
        std::string tag = std::string(row.name);
        if (!row.valueName.empty()) {
            tag.append(" ").append(row.valueName);
        }
        // The alternative text is used only where there is no standard error and the row has one;
        // an empty one falls back to the usual help.
        std::string help = std::string(
            bHasStandardError || row.helpWithoutStdout.empty() ? row.help : row.helpWithoutStdout);
        ReplaceAll(help, "{vid}", HexId(nDefaultVendorId));
        ReplaceAll(help, "{pid}", HexId(nDefaultProductId));
        const std::string indent(kHelpColumn + 2, ' ');
        if (tag.size() + 2 > kHelpColumn) {
            tag.append("\n").append(indent);  // too wide: the help starts on the next line
        } else {
            tag.resize(kHelpColumn, ' ');
        }
        ReplaceAll(help, "\n", "\n" + indent);
        text.append("  ").append(tag).append(help).append("\n");
    }
    return text;
}

bool ParseConfigText(std::string_view text, ConfigFile& config, std::string& error) {
    // A byte order mark is skipped. Lines are numbered from 1, counting blank and comment lines,
    // so the line numbers in errors match the file.
    text = SkipByteOrderMark(text);
    int nLine = 0;
    while (!text.empty()) {
        ++nLine;
        const auto nEnd = text.find('\n');
        std::string_view line = Trim(text.substr(0, nEnd));
        // A last line without a newline is still read, and the loop then ends.
        text = nEnd == std::string_view::npos ? std::string_view() : text.substr(nEnd + 1);
        if (line.empty() || line.front() == '#') {
            continue;
        }
        const auto nEquals = line.find('=');
        const std::string_view key = Trim(line.substr(0, nEquals));
        // Only vid and pid keys are accepted; "vid 0x1234" (no "=") or "port = 1" stops the parse
        // at that line.
        if (nEquals == std::string_view::npos || (key != "vid" && key != "pid")) {
            error = "line " + std::to_string(nLine) + ": expected 'vid = ID' or 'pid = ID'";
            return false;
        }
        // A later line for the same key overwrites an earlier one.
        auto& id = key == "vid" ? config.vendorId : config.productId;
        if (!ParseIdOption("line " + std::to_string(nLine) + ": " + std::string(key),
                           Trim(line.substr(nEquals + 1)), id, error)) {
            return false;
        }
    }
    return true;
}

// Each ID is chosen on its own: with --vid on the command line and only pid in the config, the
// vendor ID comes from the command line and the product ID from the config.
UsbIds ChooseUsbIds(const CommandLine& options, const ConfigFile& config, UsbIds defaults) {
    return {options.vendorId.value_or(config.vendorId.value_or(defaults.nVendorId)),
            options.productId.value_or(config.productId.value_or(defaults.nProductId))};
}

}  // namespace sonvik
