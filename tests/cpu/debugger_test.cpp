// The console debugger driven by command scripts on standard input, its
// transcripts on standard output compared whole, the memory files it writes,
// and its 32-bit number parser.
#include "cpu/debugger.h"

#include <fcntl.h>
#include <stdio_ext.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <string>
#include <vector>

#include "cpu_fixture.h"
#include "temp_dir.h"
#include "test_files.h"

namespace {

// Starts with a newline and ends without one, so the reply to a command follows it directly.
// session() joins replies with it and last_reply() searches for it.
const char kPrompt[] = "\nV810-";
// Comes after the line for the current instruction and before the first prompt.
const char kBanner[] = "\n Beginning emulation, type ? for help\n";

// The program every test starts from, as the debugger lists it.
const char kLine0[] = "\n0x07000000\tmov  \t\t1, $10";
// Operands are listed with the destination last, and immediates carry no $ sign: this adds 2 to
// r10.
const char kLine2[] = "\n0x07000002\tadd  \t\t2, $10";
// The one four-byte instruction of the program, which is why the next line is at 0x07000008.
const char kLine4[] = "\n0x07000004\tmovea\t\t0x1234, $0, $11";
const char kLine8[] = "\n0x07000008\tadd  \t\t1, $12";
const char kLineA[] = "\n0x0700000a\tbr   \t\t-2";

// The expected reply to "?", compared whole. It ends with a newline of its own, and the prompt
// then adds another.
const char kHelp[] =
    "b [address]    Run continuously, break at PC=[address]\n"
    "d [address]    Dump memory, starting at [address]\n"
    "i [number]     Generate hardware interrupt [number]\n"
    "j [address]    Jump directly to [address]\n"
    "q              Quit\n"
    "r              Show register dump and next instruction\n"
    "t [hex number] Trace through [hex number] instructions\n"
    "u [address]    Unassemble code, starting at [address]\n"
    "v              goto Video mode\n"
    "m              write memory to a file(For debug only)\n"
    "l [level]      set the debug level\n";

// Feeds command scripts to debugger_run and compares what it prints with a transcript built by
// session(), registers(), dump() and zero_lines(). The CPU and memory are global state, so they
// carry over from one run() to the next within a test unless restart() is called.
class DebuggerTest : public CpuFixture {
   protected:
    // Holds the command script. The memory files are written and read under relative names, so the
    // tests need this directory entered first.
    TempDir dir_;

    // Assembles a program that sets r10 to 1 + 2 = 3 and r11 to 0x1234, then loops at 0x07000008
    // adding 1 to r12. The loop lets a test trace any number of instructions, and r12 counts the
    // rounds.
    void SetUp() override {
        // Must come first: it clears the registers and begins a new program, which would discard
        // instructions emitted before it.
        CpuFixture::SetUp();
        ASSERT_TRUE(temp_dir_enter(&dir_, "debugger_test_"));
        a.mov_imm(1, 10);
        a.add_imm(2, 10);
        a.movea(0x1234, 0, 11);
        Label loop = a.label();
        a.bind(loop);
        a.add_imm(1, 12);
        a.br(loop);
        start();
    }

    // The program from its start again, with fresh memories and registers.
    void restart() {
        // Cleared before start(), not after, because start() leaves the PSW and pc in their reset
        // state. The program needs no new assembly, since the fixture still holds it.
        memset(cpu_state.gpr, 0, sizeof cpu_state.gpr);
        memset(cpu_state.sysreg, 0, sizeof cpu_state.sysreg);
        start();
    }

    // Undoes what a test may leave in the process: the global debug level, which the "l" command
    // changes, and the temporary directory. The base fixture then stops the log.
    void TearDown() override {
        debug_level = 10;
        EXPECT_TRUE(temp_dir_remove(&dir_));
        CpuFixture::TearDown();
    }

    // Runs the debugger on the script as its standard input; its output.
    std::string run(const std::string& script) {
        // debugger_run reads the process's standard input, so the script goes through a file that
        // takes the place of descriptor 0.
        const std::string path = dir_.path + "/commands.txt";
        // Copied by length, not as a C string, so a script with a NUL byte reaches the debugger
        // whole.
        EXPECT_TRUE(write_file(path, std::vector<uint8_t>(script.begin(), script.end())));
        // Keeps the real standard input open under another number, to be put back after the run.
        int saved = dup(STDIN_FILENO);
        int fd = open(path.c_str(), O_RDONLY);
        EXPECT_GE(fd, 0);
        dup2(fd, STDIN_FILENO);
        // Descriptor 0 now refers to the same open file, so this one is no longer needed.
        close(fd);
        // Nothing read ahead from an earlier script may leak into this one.
        __fpurge(stdin);
        // A script without "q" leaves the end-of-file mark on stdin, which would otherwise carry
        // over into the next run.
        clearerr(stdin);
        std::string out = capture_stdout(debugger_run);
        // Drops input buffered but not consumed, such as the "r" after "q", before the old
        // descriptor returns.
        __fpurge(stdin);
        clearerr(stdin);
        dup2(saved, STDIN_FILENO);
        close(saved);
        return out;
    }

    // The transcript of a session that opens at the program's start: banner,
    // then each reply followed by the next prompt.
    static std::string session(const std::vector<std::string>& replies) {
        // Fits a session opened with pc at PROGRAM, because the opening line shows the current
        // instruction. A test that opens elsewhere has to write out its own beginning.
        std::string text = std::string(kLine0) + kBanner + kPrompt;
        for (const std::string& reply : replies) text += reply + kPrompt;
        return text;
    }

    // The register dump of the current state (its exact layout is pinned by
    // RegisterDumpLayout).
    static std::string registers() {
        // Reads cpu_state at the moment of the call. A test whose command changes registers must
        // store the output of run() first, since C++ does not fix the order in which function
        // arguments are evaluated.
        std::string text;
        char buf[128];
        for (int n = 0; n < 32; n += 4) {
            snprintf(buf, sizeof buf, "\n$%02d %08x, $%02d %08x, $%02d %08x, $%02d %08x", n,
                     cpu_state.gpr[n], n + 1, cpu_state.gpr[n + 1], n + 2, cpu_state.gpr[n + 2],
                     n + 3, cpu_state.gpr[n + 3]);
            text += buf;
        }
        snprintf(buf, sizeof buf, "\n$PSW %08x", cpu_state.sysreg[SR_PSW]);
        return text + buf;
    }

    // 16 dump lines from address, halfwords read through the bus.
    static std::string dump(uint32_t address) {
        // Uses real bus reads, so it suits ROM and WRAM but not registers that change when read.
        std::string text;
        char buf[64];
        for (int line = 0; line < 16; ++line, address += 16) {
            snprintf(buf, sizeof buf, "\n%08x", address);
            text += buf;
            for (uint32_t i = 0; i < 16; i += 2) {
                // Two spaces stand before the first and the fifth halfword and one before the
                // others, which splits a line into two groups of four.
                snprintf(buf, sizeof buf, i == 8 ? "  %04x" : (i == 0 ? "  %04x" : " %04x"),
                         mem_read16(address + i));
                text += buf;
            }
        }
        return text;
    }

    // Lines of "mov $0, $0" (zero halfwords) from address.
    static std::string zero_lines(uint32_t address, int count) {
        // Each zero halfword decodes as a two-byte mov, so the address advances by 2 per line.
        std::string text;
        char buf[64];
        for (int i = 0; i < count; ++i, address += 2) {
            snprintf(buf, sizeof buf, "\n0x%08x\tmov  \t\t$0, $0", address);
            text += buf;
        }
        return text;
    }

    // The reply to the last command of a script (between the last two prompts).
    static std::string last_reply(const std::string& out) {
        // Needs at least two prompts in the output. The script should end with "q", which prints
        // nothing, so the last prompt directly follows the reply wanted.
        size_t end = out.rfind(kPrompt);
        size_t begin = out.rfind(kPrompt, end - 1) + strlen(kPrompt);
        return out.substr(begin, end - begin);
    }
};

// The first letter decides: "qwerty" quits too. In "q\nr\n" the "r" must not be carried out, and
// empty input quits like "q".
TEST_F(DebuggerTest, QuitAndEndOfInputEndTheSession) {
    for (const char* script : {"q\n", "Q\n", "q", "", "qwerty\n", "q\nr\n"})
        EXPECT_EQ(run(script), session({})) << script;
    // Commands before the end of input are carried out; the end quits.
    EXPECT_EQ(run("r\n"), session({registers() + kLine0}));
}

TEST_F(DebuggerTest, HelpText) {
    EXPECT_EQ(run("?\nq\n"), session({kHelp}));
}

// Compares registers() with a literal layout, which lets the other tests rely on that helper.
TEST_F(DebuggerTest, RegisterDumpLayout) {
    // Gives each register a value that repeats its own number in every byte, so a swapped or
    // skipped column would show.
    for (int n = 0; n < 32; ++n) r(n) = 0x01010101u * static_cast<uint32_t>(n);
    r(31) = 0xFFFFFFFF;
    psw() = 0xA5;
    const std::string expected =
        "\n$00 00000000, $01 01010101, $02 02020202, $03 03030303"
        "\n$04 04040404, $05 05050505, $06 06060606, $07 07070707"
        "\n$08 08080808, $09 09090909, $10 0a0a0a0a, $11 0b0b0b0b"
        "\n$12 0c0c0c0c, $13 0d0d0d0d, $14 0e0e0e0e, $15 0f0f0f0f"
        "\n$16 10101010, $17 11111111, $18 12121212, $19 13131313"
        "\n$20 14141414, $21 15151515, $22 16161616, $23 17171717"
        "\n$24 18181818, $25 19191919, $26 1a1a1a1a, $27 1b1b1b1b"
        "\n$28 1c1c1c1c, $29 1d1d1d1d, $30 1e1e1e1e, $31 ffffffff"
        "\n$PSW 000000a5";
    EXPECT_EQ(registers(), expected);
    // The same text twice shows that the letter's case does not matter and that the dump changes
    // nothing it displays.
    EXPECT_EQ(run("r\nR\n"), session({expected + kLine0, expected + kLine0}));
}

// An empty reply means that nothing but the next prompt is printed. Leading blanks are not
// skipped, so "  r" is not the command "r".
TEST_F(DebuggerTest, UnknownEmptyAndIgnoredLinesOnlyPrompt) {
    // The explicit length is needed, because the constructor from a plain string would stop at the
    // leading NUL and give an empty script.
    const std::string nul_line("\0r\n", 3);
    for (const std::string& script : {std::string("x\n"), std::string("\n"), std::string("  r\n"),
                                      std::string("\tr\n"), std::string("\x80r\n"), nul_line}) {
        const uint32_t pc = cpu_state.pc;
        EXPECT_EQ(run(script + "q\n"), session({""})) << script;
        EXPECT_EQ(cpu_state.pc, pc);
    }
}

// A line longer than 79 characters is read in chunks, each a command line.
TEST_F(DebuggerTest, LongLineIsReadInChunks) {
    // "x" and 78 letters make exactly 79 characters, so the first chunk is an unknown command and
    // the rest, "r", runs as its own command.
    const std::string script = "x" + std::string(78, 'a') + "r\nq\n";
    EXPECT_EQ(run(script), session({"", registers() + kLine0}));
}

// One trace command, run from the program's start, with the state it must leave.
struct TraceCase {
    const char* command;
    uint32_t pc;   // after the command
    uint32_t r12;  // the loop counter
    const char* line;
};

// The count is hexadecimal, so "t 10" runs sixteen instructions: three of set-up, then thirteen in
// the loop, seven adds and six branches. It therefore stops after an add, at 0x0700000A with r12 =
// 7.
TEST_F(DebuggerTest, TraceRunsTheGivenHexCount) {
    const std::vector<TraceCase> cases = {
        {"t\n", 0x07000002, 0, kLine2},      {"T\n", 0x07000002, 0, kLine2},
        {"t zz\n", 0x07000002, 0, kLine2},  // unparsable: one instruction
        {"t 3\n", 0x07000008, 0, kLine8},    {"t 10\n", 0x0700000A, 7, kLineA},  // sixteen
        {"t\t0x4\n", 0x0700000A, 1, kLineA},
    };
    for (const TraceCase& c : cases) {
        // Each row counts from the first instruction with r12 at 0, so the previous row's progress
        // must be undone.
        restart();
        std::string out = run(std::string(c.command) + "q\n");
        EXPECT_EQ(cpu_state.pc, c.pc) << c.command;
        EXPECT_EQ(r(12), c.r12) << c.command;
        EXPECT_EQ(out, session({registers() + c.line})) << c.command;
    }
}

TEST_F(DebuggerTest, TraceOfZeroDoesNothing) {
    // Compared along with pc, so that a trace position that moved without a visible change of
    // state would be caught as well.
    const int32_t pos = trace_pos;
    EXPECT_EQ(run("t 0\nq\n"), session({""}));
    EXPECT_EQ(cpu_state.pc, PROGRAM);
    EXPECT_EQ(trace_pos, pos);
}

// One break command with its outcome. When shows_state is false, line is null and must not be
// used.
struct BreakCase {
    const char* command;
    const char* reply;  // before the state, or the whole reply when no state
    bool shows_state;
    uint32_t pc;
    const char* line;
};

// The address is hexadecimal, with or without 0x. A missing argument and an unreadable one give
// different messages: "b" followed by a tab counts as missing, "b" followed by a space as invalid.
TEST_F(DebuggerTest, BreakRunsUntilThePcMatches) {
    const std::vector<BreakCase> cases = {
        {"b\n", "Need an address\n", false, PROGRAM, nullptr},
        {"b\t\n", "Need an address\n", false, PROGRAM, nullptr},
        {"b zz\n", "Invalid address\n", false, PROGRAM, nullptr},
        {"b \n", "Invalid address\n", false, PROGRAM, nullptr},
        {"b 7000000\n", "", true, PROGRAM, kLine0},  // already there: nothing runs
        {"b 7000008\n", "", true, 0x07000008, kLine8},
        {"B 0x700000a\n", "", true, 0x0700000A, kLineA},
    };
    for (const BreakCase& c : cases) {
        restart();
        const int32_t pos = trace_pos;
        std::string out = run(std::string(c.command) + "q\n");
        EXPECT_EQ(cpu_state.pc, c.pc) << c.command;
        // The condition keeps the null line of the error rows from being added to a string.
        EXPECT_EQ(out,
                  session({std::string(c.reply) + (c.shows_state ? registers() + c.line : "")}))
            << c.command;
        // In these rows the pc ends where it began, so trace_pos must stay as well: no instruction
        // may have run.
        if (c.pc == PROGRAM) {
            EXPECT_EQ(trace_pos, pos) << c.command;
        }
    }
    // From reset through the reset jump to the program.
    v810_reset();
    // The session opens at the reset vector here, so session() would not match and just the
    // resulting state is checked. r10 = 3 shows that both the mov and the add ran before the stop
    // at 0x07000004.
    run("b 7000004\nq\n");
    EXPECT_EQ(cpu_state.pc, 0x07000004u);
    EXPECT_EQ(r(10), 3u);
}

TEST_F(DebuggerTest, JumpSetsThePc) {
    EXPECT_EQ(run("j 7000008\nq\n"), session({"PC set to 07000008\n" + registers() + kLine8}));
    EXPECT_EQ(cpu_state.pc, 0x07000008u);
    // The pc set by the first run persists, so this session opens with the line for 0x07000008 and
    // the transcript is written out by hand. Neither failed command may move it.
    EXPECT_EQ(run("J\nj xyz\nq\n"), std::string(kLine8) + kBanner + kPrompt + "Need an address\n" +
                                        kPrompt + "Invalid address\n" + kPrompt);
    EXPECT_EQ(cpu_state.pc, 0x07000008u);
}

// Numbers above 32 bits are clamped to 0xFFFFFFFF and print as -1. 3000000000 fits in 32 bits
// unsigned but prints signed, as 3000000000 - 4294967296 = -1294967296. "010" is ten, not octal
// eight.
TEST_F(DebuggerTest, InterruptNumbersAreDecimalAnd32Bit) {
    struct Case {
        const char* command;
        const char* reply;
    };
    // NP is set after reset: every level is dropped and the state stays.
    const std::vector<Case> cases = {
        {"i\n", "Need an interrupt number\n"},
        {"i abc\n", "Invalid interrupt number\n"},
        {"i 99\n", "Interrupt 99 generated\n"},
        {"i 4\n", "Interrupt 4 generated\n"},
        {"I 010\n", "Interrupt 10 generated\n"},
        {"i -1\n", "Interrupt -1 generated\n"},
        {"i 4294967295\n", "Interrupt -1 generated\n"},
        {"i 4294967297\n", "Interrupt -1 generated\n"},
        {"i 3000000000\n", "Interrupt -1294967296 generated\n"},
    };
    for (const Case& c : cases) {
        // The trailing space and capital letter matter: the prefix matches the success replies and
        // neither of the two error messages.
        const bool shows_state = strncmp(c.reply, "Interrupt ", 10) == 0;
        EXPECT_EQ(run(std::string(c.command) + "q\n"),
                  session({std::string(c.reply) + (shows_state ? registers() + kLine0 : "")}))
            << c.command;
        EXPECT_EQ(cpu_state.pc, PROGRAM) << c.command;
    }
}

TEST_F(DebuggerTest, AcceptedInterruptEntersItsVector) {
    // Interrupts open at every level: the 32-bit clamp keeps a huge number
    // from wrapping to level 1.
    psw() = 0;
    // The clamped number must leave the pc in place although the PSW now blocks nothing.
    run("i 4294967297\nq\n");
    EXPECT_EQ(cpu_state.pc, PROGRAM);

    const std::string out = run("i 1\nq\n");
    // Level 1 enters at 0xFFFFFE00 + 1 * 0x10.
    EXPECT_EQ(cpu_state.pc, 0xFFFFFE10u);
    // The interrupt level field becomes 2, one above the accepted level, so a second level 1
    // request is held off; EP and ID are set with it.
    EXPECT_EQ(psw(), 0x25000u);
    // The vector holds a zero halfword, which lists as a mov. The output was stored before
    // registers() runs, so the dump shows the state after entry.
    EXPECT_EQ(out,
              session({"Interrupt 1 generated\n" + registers() + "\n0xfffffe10\tmov  \t\t$0, $0"}));
}

// Levels are decimal and may be negative. Text after the digits is ignored, so "12x" sets 12, and
// 4294967296 is clamped and becomes -1.
TEST_F(DebuggerTest, LevelCommandSetsTheDebugLevel) {
    struct Case {
        const char* command;
        const char* reply;
        int level;  // afterwards
    };
    const std::vector<Case> cases = {
        {"l\n", "Need an debug level\n", 10},    {"l x\n", "Invalid debug level\n", 10},
        {"L 3\n", "Debug level 3 set\n", 3},     {"l 0\n", "Debug level 0 set\n", 0},
        {"l -1\n", "Debug level -1 set\n", -1},  {"l 4294967296\n", "Debug level -1 set\n", -1},
        {"l 12x\n", "Debug level 12 set\n", 12},
    };
    for (const Case& c : cases) {
        // Every row starts from 10, so the error rows show that a bad argument leaves the level
        // alone.
        debug_level = 10;
        EXPECT_EQ(run(std::string(c.command) + "q\n"), session({c.reply})) << c.command;
        EXPECT_EQ(debug_level, c.level) << c.command;
    }
}

// The same dump is made at two levels: at 10 its bus reads leave no log text, and after "l 0" they
// do.
TEST_F(DebuggerTest, LevelZeroLetsTracesReachTheLog) {
    start_log(10);
    run("d 5000000\nq\n");
    EXPECT_EQ(log_text(), "");
    run("l 0\nd 5000000\nq\n");
    // 38 characters are exactly the first logged read; the rest of the dump logs more after it.
    EXPECT_EQ(log_text().substr(0, 38), "\nRead  HWORD [05000000]:0000  //VBRam\n");
}

// The marks sit at the start and end of the first line and at the start of the last, and 0x00AB
// must keep its leading zeros. The literal text also checks dump(), which later tests use for
// their expectations.
TEST_F(DebuggerTest, MemoryDumpShowsHalfwordsInFourDigits) {
    mem_write16(WRAM, 0x1234);
    mem_write16(WRAM + 2, 0x00AB);
    mem_write16(WRAM + 14, 0xFFFF);
    mem_write16(WRAM + 0xF0, 0x0001);
    std::string expected = "\n05000000  1234 00ab 0000 0000  0000 0000 0000 ffff";
    for (uint32_t line = 1; line < 15; ++line) {
        char buf[64];
        snprintf(buf, sizeof buf, "\n%08x  0000 0000 0000 0000  0000 0000 0000 0000",
                 WRAM + line * 16);
        expected += buf;
    }
    expected += "\n050000f0  0001 0000 0000 0000  0000 0000 0000 0000";
    EXPECT_EQ(dump(WRAM), expected);
    EXPECT_EQ(run("d 5000000\nq\n"), session({expected}));
}

// Register reads with side effects happen in address order: XPSTTS shows its
// value before the XPCTRL read beside it sets it to 0xFFF0.
TEST_F(DebuggerTest, MemoryDumpReadsInAddressOrder) {
    memory_map.vip_regs.XPSTTS = 0x1F0C;
    memory_map.vip_regs.XPCTRL = 0x0002;
    const std::string out = run("d 5f840\nq\n");
    // Written as a literal because dump() would itself read the registers. It stops after the two
    // halfwords of interest.
    const std::string head = session({}) + "\n0005f840  1f0c 0002 ";
    EXPECT_EQ(out.substr(0, head.size()), head);
    // The new value proves that the read beside it took effect after the old value had been
    // printed.
    EXPECT_EQ(memory_map.vip_regs.XPSTTS, 0xFFF0);
}

// Where "d" starts, and that consecutive dumps follow on.
TEST_F(DebuggerTest, DumpStartAddress) {
    // The argument is appended straight to "d", so " 5000000" has its usual space and "0x5000010"
    // follows the letter directly.
    struct Case {
        const char* arg;
        uint32_t start;
    };
    const std::vector<Case> cases = {
        {"", PROGRAM},  // the current address starts at the PC
        {" 5000000", WRAM}, {"0x5000010", WRAM + 0x10}, {" ffffffff", PROGRAM},
        {" -1", PROGRAM},   {" 100000000", PROGRAM},  // too large: clamped, so the PC
        {" zz", PROGRAM},                             // unparsable: unchanged
    };
    for (const Case& c : cases) {
        // The second "d" has no argument and must go on 256 bytes further, one dump being 16 lines
        // of 16 bytes. "d" leaves the pc alone, so no restart is needed between rows.
        const std::string out = run(std::string("d") + c.arg + "\nd\nq\n");
        EXPECT_EQ(out, session({dump(c.start), dump(c.start + 256)})) << c.arg;
    }
}

// Which commands move the current address, probed by a "d" after them.
TEST_F(DebuggerTest, CurrentAddressFollowsTheCommands) {
    struct Case {
        const char* script;
        uint32_t next;
    };
    const std::vector<Case> cases = {
        {"d 5000000\n", WRAM + 0x100},          {"d 5000000\nr\n", WRAM + 0x100},
        {"d 5000000\nl 3\n", WRAM + 0x100},     {"d 5000000\nt 0\n", WRAM + 0x100},
        {"d 5000000\nb\n", WRAM + 0x100},       {"d 5000000\nd zz\n", WRAM + 0x200},
        {"d 5000000\nx\n", WRAM + 0x100},       {"d 5000000\nt\n", 0x07000002},
        {"d 5000000\nb 7000004\n", 0x07000004}, {"d 5000000\nj 7000008\n", 0x07000008},
        {"d 5000000\ni 99\n", PROGRAM},         {"u 7000000\n", 0x07000022},
    };
    for (const Case& c : cases) {
        restart();
        char head[16];
        snprintf(head, sizeof head, "\n%08x  ", c.next);
        // Looks at the reply to the final "d" alone, as its first address is the one that the
        // earlier commands left behind.
        const std::string reply = last_reply(run(std::string(c.script) + "d\nq\n"));
        EXPECT_EQ(reply.substr(0, strlen(head)), head) << c.script;
        // The row with "l 3" changes the global level, which must not carry over to the next row.
        debug_level = 10;
    }
}

// Sixteen instructions are listed, not a fixed number of bytes. From 0x07000004 that is three
// program lines and thirteen zero halfwords. As with "d", ffffffff means starting at the pc.
TEST_F(DebuggerTest, UnassembleListsSixteenAndContinues) {
    const std::string first =
        std::string(kLine0) + kLine2 + kLine4 + kLine8 + kLineA + zero_lines(0x0700000C, 11);
    EXPECT_EQ(run("u\nu\nq\n"), session({first, zero_lines(0x07000022, 16)}));
    EXPECT_EQ(run("U 7000004\nq\n"),
              session({std::string(kLine4) + kLine8 + kLineA + zero_lines(0x0700000C, 13)}));
    EXPECT_EQ(run("u ffffffff\nq\n"), session({first}));
}

// Adds the table of expected files and marked memory contents to the debugger fixture, for the
// tests of the "m" command.
class DebuggerFilesTest : public DebuggerTest {
   protected:
    struct File {
        const char* name;
        const MemRegion* region;
        size_t size;
    };
    // Holds pointers to the live regions, so a comparison uses the memory contents at the time of
    // the check.
    const std::vector<File> files_ = {
        {"ram_vip.bin", &memory_map.vip_mem_region, 0x40000},
        {"ram_sound.bin", &memory_map.sound_region, 0x600},
        {"ram_sys.bin", &memory_map.wram_region, 0x10000},
        {"ram_sram.bin", &memory_map.sram_region, 0x2000},
    };

    // Marks the last byte of each region and one at or near its start, so a file that is too short
    // or shifted does not match.
    void fill_memories() {
        mem_write8(0x00001234, 0x56);
        mem_write8(0x0003FFFF, 0x57);
        mem_write8(0x01000000, 0x77);
        mem_write8(0x010005FF, 0x78);
        mem_write8(0x05000000, 0x87);
        mem_write8(0x0500FFFF, 0x88);
        mem_write8(0x06000000, 0x98);
        mem_write8(0x06001FFF, 0x99);
    }

    // The file holds exactly the region's bytes.
    void expect_file_holds(const File& f) {
        const std::string text = read_text(f.name);
        // Has to stop the helper on a mismatch, because memcmp would otherwise read past the end
        // of a short file.
        ASSERT_EQ(text.size(), f.size) << f.name;
        EXPECT_EQ(memcmp(text.data(), f.region->buffer, f.size), 0) << f.name;
    }
};

TEST_F(DebuggerFilesTest, WritesTheFourMemories) {
    fill_memories();
    EXPECT_EQ(run("m\nq\n"), session({"\nWriting memory to file..."}));
    for (const File& f : files_) expect_file_holds(f);
    const std::string vip = read_text("ram_vip.bin");
    // Fixed values are checked besides the region comparison, so the marks themselves are known to
    // have arrived. The cast matters for bytes such as 0x99, which are negative where char is
    // signed.
    EXPECT_EQ(static_cast<uint8_t>(vip[0x1234]), 0x56);
    EXPECT_EQ(static_cast<uint8_t>(read_text("ram_sram.bin")[0x1FFF]), 0x99);

    // A second dump replaces the files with the new contents.
    mem_write8(0x05000010, 0x42);
    run("M\nq\n");
    EXPECT_EQ(read_text("ram_sys.bin")[0x10], 0x42);
}

// The command must replace the directory entry itself. Writing through the first link would
// destroy target.bin, and opening a FIFO for writing normally blocks until a reader appears.
TEST_F(DebuggerFilesTest, LinksAndFifosAreReplacedNotWrittenThrough) {
    ASSERT_TRUE(write_file("target.bin", {'k', 'e', 'e', 'p'}));
    ASSERT_EQ(symlink("target.bin", "ram_vip.bin"), 0);
    ASSERT_EQ(symlink("/nonexistent/dangling", "ram_sound.bin"), 0);
    ASSERT_EQ(mkfifo("ram_sys.bin", 0600), 0);
    fill_memories();
    EXPECT_EQ(run("m\nq\n"), session({"\nWriting memory to file..."}));
    for (const File& f : files_) {
        struct stat st;
        // lstat describes the entry itself, whereas stat would follow a link and report its target
        // as a regular file.
        ASSERT_EQ(lstat(f.name, &st), 0) << f.name;
        EXPECT_TRUE(S_ISREG(st.st_mode)) << f.name;
        expect_file_holds(f);
    }
    EXPECT_EQ(read_text("target.bin"), "keep");
}

TEST_F(DebuggerFilesTest, AFileThatCannotBeWrittenIsSkipped) {
    // A directory of the same name makes this one file impossible to write; the error must be
    // reported and the other three still written.
    ASSERT_EQ(mkdir("ram_sound.bin", 0700), 0);
    fill_memories();
    EXPECT_EQ(run("m\nq\n"), session({"\nWriting memory to file...\nError opening ram_sound.bin"}));
    for (const File& f : files_)
        if (strcmp(f.name, "ram_sound.bin") != 0) expect_file_holds(f);
    struct stat st;
    ASSERT_EQ(lstat("ram_sound.bin", &st), 0);
    EXPECT_TRUE(S_ISDIR(st.st_mode));
}

TEST_F(DebuggerTest, TraceOutsideTheRomEndsTheProgram) {
    // The process is expected to end with status 1, so the session runs in a child process and the
    // tests after it survive. The empty pattern accepts any error output.
    EXPECT_EXIT(run("j 5000000\nt\nq\n"), ::testing::ExitedWithCode(1), "");
}

// One number to parse; value is ignored when ok is 0.
struct ParseCase {
    const char* text;
    int base;
    int ok;
    uint32_t value;
};

// A minus sign negates modulo 2^32, so "-2" gives 0xFFFFFFFE and "-4294967295" gives 1. A
// magnitude beyond 32 bits is clamped to 0xFFFFFFFF whatever its sign. Leading white space, a sign
// and 0x are accepted, and parsing stops at the first character that does not fit.
TEST(DebuggerParseNumber, BehavesLike32BitStrtoul) {
    const std::vector<ParseCase> cases = {
        {"10", 16, 1, 0x10},
        {"  1f", 16, 1, 0x1F},
        {"\t\n42", 10, 1, 42},
        {"0x1F", 16, 1, 0x1F},
        {"0X7000000", 16, 1, 0x7000000},
        {"0x", 16, 1, 0},  // the "0" parses, the "x" is left over
        {"+7", 10, 1, 7},
        {"12abc", 10, 1, 12},
        {"010", 10, 1, 10},
        {"-0", 10, 1, 0},
        {"ffffffff", 16, 1, 0xFFFFFFFF},
        {"100000000", 16, 1, 0xFFFFFFFF},
        {"-1", 16, 1, 0xFFFFFFFF},
        {"-2", 10, 1, 0xFFFFFFFE},
        {"-0x10", 16, 1, 0xFFFFFFF0},
        {"4294967295", 10, 1, 0xFFFFFFFF},
        {"4294967296", 10, 1, 0xFFFFFFFF},
        {"4294967297", 10, 1, 0xFFFFFFFF},
        {"-4294967295", 10, 1, 1},
        {"-4294967296", 10, 1, 0xFFFFFFFF},
        {"-18446744073709551615", 10, 1, 0xFFFFFFFF},
        {"99999999999999999999999", 10, 1, 0xFFFFFFFF},
        {"-99999999999999999999999", 10, 1, 0xFFFFFFFF},
        {"", 10, 0, 0},
        {" ", 10, 0, 0},
        {"zz", 16, 0, 0},
        {"ab", 10, 0, 0},
        {"-", 10, 0, 0},
        {"- 5", 10, 0, 0},
    };
    for (const ParseCase& c : cases) {
        // A marker that no row expects as a result, used to show that a failed parse leaves the
        // output untouched.
        uint32_t value = 0xDEADBEEF;
        EXPECT_EQ(debugger_parse_number(c.text, c.base, &value), c.ok) << c.text;
        EXPECT_EQ(value, c.ok ? c.value : 0xDEADBEEF) << c.text;
    }
}

}  // namespace
