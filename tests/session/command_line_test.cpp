/*
 * Tests how ParseCommandLine turns an argument list into a CommandLine, how ParseConfigText reads
 * configuration text into a ConfigFile, and how ChooseUsbIds merges the two with defaults. Each
 * parser returns false on refusal and leaves a message in the error string, and several checks
 * require that message to name the refused value or line. Some tests reuse one CommandLine across
 * Parse calls, so a later check holds only for the fields the later arguments set.
 */
#include "session/command_line.h"

#include <gtest/gtest.h>

#include <vector>

namespace sonvik {
namespace {

// Wraps the call so each test can pass a braced list of string literals as the argument vector.
bool Parse(std::vector<std::string_view> args, CommandLine& options, std::string& error) {
    return ParseCommandLine(args, options, error);
}

TEST(CommandLine, ReadsIdsInHexOrDecimalAndTheFlags) {
    CommandLine options;
    std::string error;
    // The vendor id is read as hex from its 0x prefix and the product id as decimal after "=":
    // 4100 is 0x1004.
    ASSERT_TRUE(Parse({"--vid", "0x0a12", "--pid=4100", "--debug", "--simulate", "--console"},
                      options, error))
        << error;
    EXPECT_EQ(options.vendorId, 0x0A12u);
    EXPECT_EQ(options.productId, 4100u);
    EXPECT_TRUE(options.bDebug && options.bSimulate && options.bConsole);
    EXPECT_FALSE(options.bHelp || options.bVersion);

    CommandLine none;
    ASSERT_TRUE(Parse({}, none, error));
    // With no arguments the optional ids and trace file stay unset, so each converts to false.
    EXPECT_FALSE(none.vendorId || none.productId || none.traceFile);

    CommandLine traced;
    ASSERT_TRUE(Parse({"--trace=run 1.trace"}, traced, error)) << error;
    EXPECT_EQ(traced.traceFile, "run 1.trace");

    // A second trace of one kind would take the first one's place: it is refused, named.
    for (const auto& [first, second] : {std::pair{"-", "b.trace"}, {"a.pcapng", "b.PCAPNG"}}) {
        CommandLine twice;
        EXPECT_FALSE(Parse({"--trace", first, "--trace", second}, twice, error));
        EXPECT_NE(error.find(second), std::string::npos) << error;
        EXPECT_NE(error.find(first), std::string::npos) << error;
    }
}

TEST(CommandLine, ReadsScenarioRunsAndTheDongleChoice) {
    CommandLine options;
    std::string error;
    ASSERT_TRUE(Parse({"--run", "a.txt", "--run=b c.txt", "--junit", "j.xml", "--device", "1-2.3",
                       "--trace=--odd name"},
                      options, error))
        << error;
    EXPECT_EQ(options.runFiles, (std::vector<std::string>{"a.txt", "b c.txt"}));
    EXPECT_EQ(options.junitFile, "j.xml");
    EXPECT_EQ(options.device, "1-2.3");
    // A value that begins with -- is accepted only after "=", since a separate value that looks
    // like an option is refused, as in {"--trace", "--simulate"}.
    EXPECT_EQ(options.traceFile, "--odd name");  // a value that starts with --, given with =
    // One trace of each kind; a name ending in .pcapng, in any case, asks for pcapng.
    ASSERT_TRUE(Parse(
        {"--trace", "a.trace", "--trace", "b.PCAPNG", "--run", "a.txt", "--trace-dir", "per file"},
        options, error))
        << error;
    // A plain trace and a pcapng trace can be given together, one of each kind.
    EXPECT_EQ(options.traceFile, "a.trace");
    EXPECT_EQ(options.pcapngTraceFile, "b.PCAPNG");
    EXPECT_EQ(options.traceFolder, "per file");
    ASSERT_TRUE(Parse({"--convert", "a.trace", "b.pcapng"}, options, error)) << error;
    EXPECT_EQ(options.convertFiles, (std::vector<std::string>{"a.trace", "b.pcapng"}));
    ASSERT_TRUE(Parse({"--list", "--device", "1-2.3"}, options, error)) << error;
    EXPECT_TRUE(options.bList);
    // --control's endpoint may be left out, before another option or at the end.
    const std::pair<std::vector<std::string_view>, std::string> kControl[] = {
        {{"--control", "--simulate"}, ""},
        {{"--simulate", "--control"}, ""},
        {{"--control", "-"}, "-"},
        {{"--control=/run/x.sock", "--console"}, "/run/x.sock"},
    };
    // The same options object is reused, so every parse overwrites controlEndpoint. An empty
    // string means the endpoint was left out.
    for (const auto& [args, endpoint] : kControl) {
        ASSERT_TRUE(Parse(args, options, error)) << args.front() << ": " << error;
        EXPECT_EQ(options.controlEndpoint, endpoint);
    }
}

TEST(CommandLine, RejectsWhatIsNotAUsbIdOrAnOption) {
    // Every list must fail with a non-empty error. Ids must fit in 16 bits, so 0x10000 and 65536
    // fail. Signs, spaces, trailing characters and exponent forms are refused too.
    const std::vector<std::vector<std::string_view>> kBad = {
        {"--vid"},
        {"--vid", ""},
        {"--vid=0x"},
        {"--vid", "0x10000"},
        {"--pid", "65536"},
        {"--pid", "-1"},
        {"--pid", "12ab"},
        {"--vid", "0xg1"},
        {"--pid", " 12"},
        {"--vid", "1e3"},
        {"--frobnicate"},
        {"extra"},
        {"--vid=0x0A12x"},
        {"--pid=+5"},
        {"--trace"},
        {"--trace="},
        {"--run"},
        {"--run="},
        {"--junit", "j.xml"},
        {"--run", "a.txt", "--console"},
        {"--device"},
        {"--device="},
        {"--device", " a"},
        {"--device", "tab\there"},
        // A missing value does not take the next option; --list does not go with a run.
        {"--trace", "--simulate"},
        {"--device", "--list"},
        {"--list", "--run", "a.txt"},
        {"--list", "--console"},
        {"--"},
        // The per-file traces go with a run; a conversion takes two files and nothing else.
        {"--trace-dir", "t"},
        {"--convert", "a.trace"},
        {"--convert", "a.trace", "b.pcapng", "--run", "a.txt"},
        {"--convert", "a.trace", "b.pcapng", "--trace", "c.trace"},
        // Standard input and output are the protocol's alone; it serves a session.
        {"--control", "-", "--console"},
        {"--control", "-", "--trace", "-"},
        {"--control", "--run", "a.txt"},
        {"--control", "--list"},
    };
    for (const auto& args : kBad) {
        CommandLine options;
        std::string error;
        EXPECT_FALSE(Parse(args, options, error)) << args.front() << " " << args.size();
        EXPECT_FALSE(error.empty());
    }
    CommandLine options;
    std::string error;
    // The result is ignored here, since only the message's wording is checked.
    Parse({"--vid", "0x10000"}, options, error);
    EXPECT_NE(error.find("0x10000"), std::string::npos) << error;  // says which value
}

TEST(CommandLine, ConfigFileLinesCommentsAndErrors) {
    ConfigFile config;
    std::string error;
    // Surrounding spaces, a CRLF ending, blank lines and # comments are all tolerated.
    ASSERT_TRUE(ParseConfigText("# Sonvik\n\n  vid = 0x1234 \r\npid=99\n", config, error)) << error;
    EXPECT_EQ(config.vendorId, 0x1234u);
    EXPECT_EQ(config.productId, 99u);

    for (const char* pszBad :
         {"vid\n", "vid = \n", "colour = blue\n", "pid = 0x1FFFF\n", "# ok\nvid = twelve\n"}) {
        ConfigFile bad;
        EXPECT_FALSE(ParseConfigText(pszBad, bad, error)) << pszBad;
    }
    ConfigFile bad;
    ParseConfigText("\n\nvid = x\n", bad, error);
    EXPECT_EQ(error.rfind("line 3", 0), 0u) << error;
}

TEST(CommandLine, CommandLineWinsOverTheFileOverTheDefaults) {
    const UsbIds defaults{0x0A12, 0x1004};
    CommandLine options;
    ConfigFile config;
    // With neither source set, the defaults hold. The command line then wins field by field: its
    // vendor id 0x3333 overrides, while the product id falls back to the file's 0x2222.
    EXPECT_EQ(ChooseUsbIds(options, config, defaults).nVendorId, 0x0A12u);
    config.vendorId = 0x1111;
    config.productId = 0x2222;
    EXPECT_EQ(ChooseUsbIds(options, config, defaults).nVendorId, 0x1111u);
    options.vendorId = 0x3333;
    const UsbIds ids = ChooseUsbIds(options, config, defaults);
    EXPECT_EQ(ids.nVendorId, 0x3333u);
    EXPECT_EQ(ids.nProductId, 0x2222u);
}

}  // namespace
}  // namespace sonvik
