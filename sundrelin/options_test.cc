/*
 * Hands argument vectors straight to ParseOptions and checks the ParsedOptions it returns, so a
 * command line that would end the program can be tested without ending anything. Accepted command
 * lines are judged by their Opts, refused ones and help requests by Status and Output. The first
 * element of each vector is the program name, which the usage heading repeats.
 */
#include "sundrelin/options.h"

#include "gmock/gmock.h"
#include "gtest/gtest.h"

namespace sundrelin {
namespace {

using testing::HasSubstr;

TEST(OptionsTest, TheOptionTable) {
  const ParsedOptions p = ParseOptions({"sundrelin", "-v", "-n", "-F", "-r", "_", "-o", "log"});
  ASSERT_FALSE(p.Exit);
  EXPECT_TRUE(p.Opts.Version);
  EXPECT_TRUE(p.Opts.NoAnimations);
  EXPECT_TRUE(p.Opts.Fullscreen);
  EXPECT_EQ(p.Opts.Replay, "_");
  EXPECT_EQ(p.Opts.LogFile, "log");

  const ParsedOptions none = ParseOptions({"sundrelin"});
  EXPECT_FALSE(none.Exit);
  EXPECT_FALSE(none.Opts.Version);
  EXPECT_EQ(none.Opts.Replay, "");
  // A value may be attached to its letter or be the next argument, which is taken whatever it
  // looks like: here -v becomes the replay name.
  EXPECT_EQ(ParseOptions({"sundrelin", "-rfile.gz"}).Opts.Replay, "file.gz");
  EXPECT_EQ(ParseOptions({"sundrelin", "-r", "-v"}).Opts.Replay, "-v");
  EXPECT_TRUE(ParseOptions({"sundrelin", "-nF"}).Opts.Fullscreen);
  // An absent seed stays distinct from a seed of 0, which -s0 sets. The largest accepted value is
  // 2^64 - 1.
  EXPECT_FALSE(none.Opts.Seed);
  EXPECT_EQ(ParseOptions({"sundrelin", "-s", "18446744073709551615"}).Opts.Seed,
            18446744073709551615u);
  EXPECT_EQ(ParseOptions({"sundrelin", "-s0"}).Opts.Seed, 0u);
  // Options end at the first other argument.
  EXPECT_FALSE(ParseOptions({"sundrelin", "file", "-v"}).Opts.Version);
  // A bare -- ends the options too, so the -v behind it is not read as one.
  EXPECT_FALSE(ParseOptions({"sundrelin", "--", "-v"}).Opts.Version);
  EXPECT_TRUE(ParseOptions({"sundrelin", "--version"}).Opts.Version);
  EXPECT_TRUE(ParseOptions({"sundrelin", "-n", "--version"}).Opts.NoAnimations);
}

TEST(OptionsTest, UsageErrorsAndHelp) {
  struct Case {
    std::vector<std::string> args;
    int status;
    // Output must start with this; the entries ending in a newline pin the whole first line.
    const char* says;
  };
  // The seed cases refuse a sign, even a plus, an empty value, trailing letters and 2^64, one past
  // the largest uint64_t. An undefined flag is reported as the whole argument: -vx is quoted in
  // full although -v exists, and a long name must match exactly, without a value.
  const Case cases[] = {
      {{"sundrelin", "-x"}, 2, "flag provided but not defined: -x"},
      {{"sundrelin", "--verbose"}, 2, "flag provided but not defined: --verbose"},
      {{"sundrelin", "-r"}, 2, "flag needs an argument: -r"},
      {{"sundrelin", "-s"}, 2, "flag needs an argument: -s"},
      {{"sundrelin", "-s", "12x"}, 2, "invalid value \"12x\" for flag -s: parse error\n"},
      {{"sundrelin", "-s", "-1"}, 2, "invalid value \"-1\" for flag -s: parse error\n"},
      {{"sundrelin", "-s", "+1"}, 2, "invalid value \"+1\" for flag -s: parse error\n"},
      {{"sundrelin", "-s", ""}, 2, "invalid value \"\" for flag -s: parse error\n"},
      {{"sundrelin", "-s", "18446744073709551616"},
       2,
       "invalid value \"18446744073709551616\" for flag -s: parse error\n"},
      {{"sundrelin", "-v=true"}, 2, "flag provided but not defined: -v=true\n"},
      {{"sundrelin", "-version"}, 2, "flag provided but not defined: -version\n"},
      {{"sundrelin", "--version=1"}, 2, "flag provided but not defined: --version=1\n"},
      {{"sundrelin", "--versio"}, 2, "flag provided but not defined: --versio\n"},
      {{"sundrelin", "-n", "-e"}, 2, "flag provided but not defined: -e\n"},
      {{"sundrelin", "-vx"}, 2, "flag provided but not defined: -vx\n"},
      {{"sundrelin", "-h"}, 0, "Usage of sundrelin:"},
      {{"sundrelin", "--help"}, 0, "Usage of sundrelin:"},
  };
  for (const Case& c : cases) {
    const ParsedOptions p = ParseOptions(c.args);
    EXPECT_TRUE(p.Exit) << c.args.back();
    EXPECT_EQ(p.Status, c.status) << c.args.back();
    // One message, then the usage.
    EXPECT_TRUE(p.Output.starts_with(c.says)) << p.Output;
    // The full listing is expected after errors and help alike, whatever the status.
    for (const char* text :
         {"print version number", "no animations", "path to replay file (_ means default location)",
          "log to output file", "fullscreen", "-s uint\n", "--version\n", "--help\n"}) {
      EXPECT_THAT(p.Output, HasSubstr(text));
    }
  }
}

TEST(OptionsTest, CastExportNeedsAReplay) {
  const ParsedOptions p = ParseOptions({"sundrelin", "-r", "_", "-c", "run.cast"});
  ASSERT_FALSE(p.Exit);
  EXPECT_EQ(p.Opts.Replay, "_");
  EXPECT_EQ(p.Opts.Cast, "run.cast");

  // Without -r there is nothing to export, so -c alone is a usage error with status 2.
  const ParsedOptions alone = ParseOptions({"sundrelin", "-c", "run.cast"});
  EXPECT_TRUE(alone.Exit);
  EXPECT_EQ(alone.Status, 2);
  EXPECT_THAT(alone.Output, HasSubstr("flag -c needs a replay to export: -r FILE -c OUT.cast\n"));
  EXPECT_THAT(alone.Output,
              HasSubstr("  -c string\n    \texport the replay (-r) to this asciicast"));
}

}  // namespace
}  // namespace sundrelin
