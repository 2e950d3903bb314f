// Runs Kestrith's benchmarks and prints a table, then one name=value line per
// figure. Every ratio comes from paired runs (A B A B ...) in this one
// invocation, comparing medians.
//   bench_driver BARE_QT KESTRITH [PAIRS [WINDOW_BENCH FOLDER [SHARD_BENCH SCRIPTS]]]

#include "generators/editors.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QtEndian>
#include <QList>
#include <QString>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

// posix_spawn takes the child's environment as an argument; passing this one on lets the children
// see the same variables as the driver, DISPLAY among them.
extern char **environ;

namespace {

// The monotonic clock is shared by every process on the machine, so a start time read here can be
// subtracted from the paint time a child reads for itself.
long long monotonicNs()
{
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return ts.tv_sec * 1'000'000'000LL + ts.tv_nsec;
}

// Works on its own copy, so sorting leaves the caller's lists in the order of the runs. {3, 1, 2}
// gives 2, and {4, 1, 2, 3} gives the mean of 2 and 3, 2.5. The list must hold at least one value,
// since an empty one has no middle to read.
double median(QList<double> v)
{
    std::sort(v.begin(), v.end());
    const qsizetype n = v.size();
    return n % 2 ? v.at(n / 2) : (v.at(n / 2 - 1) + v.at(n / 2)) / 2;
}

struct StartRun
{
    double startupMs;
    double maxRssMb;
};

struct Output
{
    std::string text;
    bool succeeded;        // ended normally with status 0
    long long startedNs;   // when it was started, on the monotonic clock
};

// Runs program with args, collects what it writes to standard output, and
// waits for it to end.
Output run(const char *program, QList<const char *> args)
{
    // out[0] is the end the driver reads, out[1] the end that becomes the child's standard output.
    int out[2];
    if (pipe(out) != 0)
        std::exit(1);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
    posix_spawn_file_actions_addclose(&actions, out[0]);
    // By convention the first argument is the program's own name, and the array must end with a
    // null pointer. The list was passed by value, so the caller's is unchanged.
    args.prepend(program);
    args.append(nullptr);
    pid_t pid = 0;
    // Read just before the spawn, so that creating and loading the process counts as part of its
    // start-up.
    const long long started = monotonicNs();
    if (posix_spawn(&pid, program, &actions, nullptr, const_cast<char **>(args.data()), environ) != 0) {
        std::fprintf(stderr, "cannot start %s\n", program);
        std::exit(1);
    }
    posix_spawn_file_actions_destroy(&actions);
    // The driver's copy of the writing end has to go before the loop below: while it is open, read
    // never reports the end of the output and the loop would hang.
    close(out[1]);
    std::string text;
    char buffer[4096];
    // The output is drained before waiting for the child. The other way round, a child that filled
    // the pipe would block on its write while the driver waited for it to end.
    for (ssize_t n; (n = read(out[0], buffer, sizeof buffer)) > 0;)
        text.append(buffer, static_cast<size_t>(n));
    close(out[0]);
    int status = 0;
    waitpid(pid, &status, 0);
    return {text, WIFEXITED(status) && WEXITSTATUS(status) == 0, started};
}

// Starts program, reads the line it prints at its first paint, and waits for it.
StartRun startOnce(const char *program, const char *mode, const char *client = nullptr)
{
    const Output o = run(program, client ? QList<const char *>{mode, client} : QList<const char *>{mode});
    long long paint = 0;
    long rss = 0;
    if (std::sscanf(o.text.c_str(), "paint_ns=%lld maxrss_kb=%ld", &paint, &rss) != 2 || !o.succeeded) {
        std::fprintf(stderr, "%s %s did not report its first paint (is DISPLAY set?)\n", program, mode);
        std::exit(1);
    }
    return {(paint - o.startedNs) / 1e6, rss / 1024.0};
}

// One comparison: a holds Kestrith's figures, b the floor's, and equal positions come from the
// same round. The ratio divides the two medians, not the median of each round's ratio; above 1
// means Kestrith took more. Both lists need values before it is asked for.
struct Pairs
{
    QList<double> a, b;
    QList<double> c; // a third figure of the same runs, where one is given
    double ratio() const { return median(a) / median(b); }
};

// Times one batch of calls to f, returning nanoseconds per call.
template<typename F>
double batchNs(int iterations, F &&f)
{
    // A single call may be too short to time by itself, so the clock is read around the whole
    // batch and the total is divided by the number of calls.
    QElapsedTimer timer;
    timer.start();
    for (int i = 0; i < iterations; ++i)
        f();
    return double(timer.nsecsElapsed()) / iterations;
}

// Results are added to a volatile so the compiler cannot drop the work being timed. The sum itself
// is not printed.
volatile qsizetype sink = 0;

// One generator run to time. The editor is held by reference and must outlive the case; the server
// needs naming only where it differs from the default.
struct Case
{
    const char *family;
    const Editor &editor;
    const char *selected;
    Server server = Server::Sphere55i;
};

Inputs inputsFor(const Case &c, qsizetype fieldLength = 0)
{
    Inputs in = defaultInputs(c.editor.form);
    in.selected = QString::fromLatin1(c.selected);
    if (fieldLength > 0) {
        for (auto it = in.fields.begin(); it != in.fields.end(); ++it) {
            const QString pattern = u"Fire Steel "_qs;
            // Repeats once more than the division gives, then cuts to length. For 32767 and the 11
            // characters of the pattern, that is 2978 + 1 repeats, 32769 characters, cut back to
            // 32767.
            it.value() = pattern.repeated(fieldLength / pattern.size() + 1).left(fieldLength);
        }
    }
    return in;
}

// Paired batches: building the text, against appending the same text to a
// string reserved for it.
Pairs generationPairs(const Case &c, int pairs, const Inputs &in)
{
    // The result is dereferenced unchecked, so the inputs must be ones the generator accepts.
    const QString output = *c.editor.family.generate(in, c.server);
    const auto generate = [&] { sink = sink + c.editor.family.generate(in, c.server)->size(); };
    // Starts from a new string on every call, so the floor pays for one allocation and one copy of
    // the text.
    const auto append = [&] {
        QString s;
        s.reserve(output.size());
        s.append(output);
        sink = sink + s.size();
    };
    // Enough iterations for a batch of about 20 ms.
    int iterations = 1;
    // The time per call multiplied by the calls is the length of the batch. At 3000 ns a call,
    // 4096 calls take about 12 ms and 8192 about 25 ms, so it stops at 8192. The cap ends the
    // doubling for very quick calls. The append batches then use the same count.
    while (batchNs(iterations, generate) * iterations < 20e6 && iterations < (1 << 24))
        iterations *= 2;
    Pairs p;
    for (int i = 0; i < pairs; ++i) {
        p.a.append(batchNs(iterations, generate));
        p.b.append(batchNs(iterations, append));
    }
    return p;
}

// Runs program with args and reads its "A_NS B_NS [C_NS]" lines, one per
// pair: Kestrith's time against each floor's, in one Pairs per floor.
QList<Pairs> pairedLines(const char *program, const QList<const char *> &args)
{
    const Output o = run(program, args);
    QList<Pairs> floors;
    for (const QString &line : QString::fromStdString(o.text).split(u'\n', Qt::SkipEmptyParts)) {
        const QStringList times = line.split(u' ');
        // A line of n times describes n - 1 floors. The list only grows, so a shorter line cannot
        // throw away floors already collected.
        floors.resize(std::max(floors.size(), times.size() - 1));
        for (qsizetype i = 1; i < times.size(); ++i) {
            // The first time is repeated for each floor: "900 1000 800" adds 900 against 1000 to
            // the first and 900 against 800 to the second.
            floors[i - 1].a.append(times.at(0).toDouble());
            floors[i - 1].b.append(times.at(i).toDouble());
        }
    }
    // A line with a single time makes no floor, so output without any comparison is refused here
    // as well as a failed run.
    if (!o.succeeded || floors.isEmpty() || floors.first().a.isEmpty()) {
        std::fprintf(stderr, "%s %s failed\n", program, args.value(0, ""));
        std::exit(1);
    }
    return floors;
}

// What bench_window holds once it has scrolled through 5 MB (or, with
// another mode, through that mode's window).
double residentMb(const char *program, const char *who, const char *shape, const char *mode = "scroll")
{
    const Output o = run(program, {mode, who, shape});
    long kb = 0;
    if (std::sscanf(o.text.c_str(), "rss_kb=%ld", &kb) != 1 || !o.succeeded) {
        std::fprintf(stderr, "%s scroll %s %s failed\n", program, who, shape);
        std::exit(1);
    }
    return kb / 1024.0;
}

// A hues file of the usual size (3 000 hues) in folder/client, of colours
// that differ from hue to hue; its folder.
std::string writeHues(const std::string &folder)
{
    const QString client = QString::fromStdString(folder) + u"/client"_qs;
    QDir().mkpath(client);
    QByteArray bytes(375 * 708, '\0');
    quint32 seed = 1;
    for (int g = 0; g < 375; ++g)
        for (int e = 0; e < 8; ++e) {
            char *entry = bytes.data() + g * 708 + 4 + e * 88;
            for (int i = 0; i < 34; ++i) {
                seed = seed * 1103515245u + 12345u;
                qToLittleEndian<quint16>(quint16(seed >> 16) & 0x7fff, entry + 2 * i);
            }
            const QByteArray name = "Hue " + QByteArray::number(g * 8 + e + 1);
            std::copy(name.begin(), name.end(), entry + 68);
        }
    QFile file(client + u"/hues.mul"_qs);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size()) {
        std::fprintf(stderr, "cannot write %s\n", qPrintable(file.fileName()));
        std::exit(1);
    }
    return client.toStdString();
}

// One row of the table. The goal is an upper limit for value; measured and floor are already
// formatted and serve the table alone.
struct Figure
{
    std::string name;
    double value;
    double goal; // 0: a figure for information, with no goal
    std::string measured;
    std::string floor;
};

} // namespace

int main(int argc, char *argv[])
{
    if (argc < 3) {
        std::fprintf(stderr, "usage: bench_driver BARE_QT KESTRITH [PAIRS]\n");
        return 2;
    }
    const char *bare = argv[1];
    const char *kestrith = argv[2];
    const int pairs = argc > 3 ? std::max(20, std::atoi(argv[3])) : 21;
    QList<Figure> figures;
    const auto ms = [](double v) { return QString::asprintf("%.1f ms", v).toStdString(); };
    const auto mb = [](double v) { return QString::asprintf("%.1f MB", v).toStdString(); };
    const auto ns = [](double v) { return QString::asprintf("%.0f ns", v).toStdString(); };

    // Start-up is measured with a client folder set, its hues file there:
    // the file must cost nothing until a colour is shown.
    const std::string client = argc > 5 ? writeHues(argv[5]) : std::string();
    const char *clientArg = client.empty() ? nullptr : client.c_str();
    startOnce(bare, "menu"); // warm the caches once for both
    startOnce(kestrith, "menu", clientArg);
    Pairs startup, rssMenu;
    for (int i = 0; i < pairs; ++i) {
        const StartRun b = startOnce(bare, "menu");
        const StartRun k = startOnce(kestrith, "menu", clientArg);
        startup.a.append(k.startupMs);
        startup.b.append(b.startupMs);
        rssMenu.a.append(k.maxRssMb);
        rssMenu.b.append(b.maxRssMb);
    }
    figures.append({"startup_vs_bare_qt", startup.ratio(), 1.10, ms(median(startup.a)), ms(median(startup.b))});
    figures.append({"rss_menu_vs_bare_qt", rssMenu.ratio(), 1.10, mb(median(rssMenu.a)), mb(median(rssMenu.b))});

    Pairs rssAll;
    for (int i = 0; i < pairs; ++i) {
        rssAll.b.append(startOnce(bare, "menu").maxRssMb);
        rssAll.a.append(startOnce(kestrith, "all").maxRssMb);
    }
    figures.append({"rss_all_windows_vs_bare_qt", rssAll.ratio(), 1.30, mb(median(rssAll.a)), mb(median(rssAll.b))});

    const Case cases[] = {
        {"ores", oresEditor(), ""},
        {"armor", armorsEditor(), "Full Armor"},
        {"sword", swordsEditor(), "Scimitar"},
        {"axe", axesEditor(), "War Axe"},
        {"bow", bowEditor(), "Bow"},
        {"ores_sourcex", oresEditor(), "", Server::SourceX},
        {"armor_sourcex", armorsEditor(), "Full Armor", Server::SourceX},
        {"sword_sourcex", swordsEditor(), "Scimitar", Server::SourceX},
        {"axe_sourcex", axesEditor(), "War Axe", Server::SourceX},
        {"bow_sourcex", bowEditor(), "Bow", Server::SourceX},
    };
    for (const Case &c : cases) {
        const Pairs p = generationPairs(c, pairs, inputsFor(c));
        figures.append({std::string("generate_") + c.family + "_vs_append", p.ratio(), 3.0, ns(median(p.a)),
                        ns(median(p.b))});
    }

    // Time per output character with every field 32 767 characters long,
    // against the same with the defaults.
    {
        const Case &armor = cases[1];
        const Inputs small = inputsFor(armor);
        const Inputs large = inputsFor(armor, 32767);
        const double smallSize = double(armor.editor.family.generate(small, armor.server)->size());
        const double largeSize = double(armor.editor.family.generate(large, armor.server)->size());
        const auto perChar = [&](const Inputs &in, double size, int iterations) {
            return batchNs(iterations, [&] { sink = sink + armor.editor.family.generate(in, armor.server)->size(); })
                / size;
        };
        Pairs p;
        for (int i = 0; i < pairs; ++i) {
            p.a.append(perChar(large, largeSize, 20));
            p.b.append(perChar(small, smallSize, 20000));
        }
        figures.append({"generate_scaling", p.ratio(), 2.0,
                        QString::asprintf("%.2f ns/char", median(p.a)).toStdString(),
                        QString::asprintf("%.2f ns/char", median(p.b)).toStdString()});
    }

    if (argc > 5) {
        const std::string count = std::to_string(pairs);
        const auto msPress = [](double ns) { return QString::asprintf("%.2f ms", ns / 1e6).toStdString(); };
        const Pairs press = pairedLines(argv[4], {"press", count.c_str()}).first();
        figures.append({"press_to_paint_vs_bare", press.ratio(), 1.10, msPress(median(press.a)), msPress(median(press.b))});
        // A press whose text has another number of lines than the one shown:
        // for information.
        const Pairs other = pairedLines(argv[4], {"pressother", count.c_str()}).first();
        figures.append({"press_other_set_vs_bare", other.ratio(), 0, msPress(median(other.a)), msPress(median(other.b))});
        const QList<Pairs> save = pairedLines(argv[4], {"save", count.c_str(), argv[5]});
        if (save.size() != 2) {
            std::fprintf(stderr, "%s save: expected two floors\n", argv[4]);
            return 1;
        }
        // Raw bytes handed to QSaveFile are what no editor gets: information only.
        figures.append({"save_vs_bare_qsavefile", save[0].ratio(), 0, ms(median(save[0].a) / 1e6),
                        ms(median(save[0].b) / 1e6)});
        figures.append({"save_vs_bare_editor", save[1].ratio(), 1.10, ms(median(save[1].a) / 1e6),
                        ms(median(save[1].b) / 1e6)});
        const auto msFine = [](double v) { return QString::asprintf("%.3f ms", v / 1e6).toStdString(); };
        const QList<Pairs> keystroke = pairedLines(argv[4], {"keystroke", count.c_str()});
        if (keystroke.size() != 3) {
            std::fprintf(stderr, "%s keystroke: expected three floors\n", argv[4]);
            return 1;
        }
        figures.append({"keystroke_to_paint_vs_bare", keystroke[1].ratio(), 1.0, msFine(median(keystroke[1].a)),
                        msFine(median(keystroke[1].b))});
        figures.append({"keystroke_to_paint_highlighted_vs_plain", keystroke[0].ratio(), 0,
                        msFine(median(keystroke[0].a)), msFine(median(keystroke[0].b))});
        // Completion on against completion not looking at the keys.
        figures.append({"keystroke_completion_on_vs_off", keystroke[2].ratio(), 0, msFine(median(keystroke[2].a)),
                        msFine(median(keystroke[2].b))});
        const Pairs longLine = pairedLines(argv[4], {"longline", count.c_str()}).first();
        figures.append({"long_line_keystroke_vs_bare", longLine.ratio(), 1.2, msFine(median(longLine.a)),
                        msFine(median(longLine.b))});
        // What the process holds once 5 MB were scrolled through, in either
        // shape; the larger ratio counts.
        const int scrolls = std::max(3, pairs / 7);
        Figure scroll{"scroll_5mb_rss_vs_bare", 0, 1.5, {}, {}};
        for (const char *shape : {"short", "long"}) {
            Pairs p;
            for (int i = 0; i < scrolls; ++i) {
                p.a.append(residentMb(argv[4], "kestrith", shape));
                p.b.append(residentMb(argv[4], "bare", shape));
            }
            if (p.ratio() > scroll.value)
                scroll = {scroll.name, p.ratio(), 1.5, mb(median(p.a)) + " " + shape, mb(median(p.b))};
        }
        figures.append(scroll);
        // A 5 MB paste takes seconds: a few pairs tell enough.
        const std::string pastes = std::to_string(std::max(3, pairs / 4));
        const QList<Pairs> paste = pairedLines(argv[4], {"paste", pastes.c_str()});
        if (paste.size() != 2) {
            std::fprintf(stderr, "%s paste: expected two figures\n", argv[4]);
            return 1;
        }
        figures.append({"paste_5mb_highlighted_vs_plain", paste[0].ratio(), 2.0, ms(median(paste[0].a) / 1e6),
                        ms(median(paste[0].b) / 1e6)});
        // What the window still does afterwards, against the paste itself.
        figures.append({"stall_after_paste_vs_plain_paste", median(paste[1].b) / median(paste[0].b), 1.0,
                        ms(median(paste[1].b) / 1e6), ms(median(paste[0].b) / 1e6)});
        // The hue picker opened on 3 000 hues and scrolled through, against a
        // bare list of as many rows with an icon each; then what each holds.
        const Pairs picker = pairedLines(argv[4], {"huepicker", count.c_str(), client.c_str()}).first();
        figures.append({"hue_picker_open_vs_bare_list", picker.ratio(), 1.5, msPress(median(picker.a)),
                        msPress(median(picker.b))});
        // A digit typed in a colour field, its swatch following, against the
        // same field with no hues file: typing there stays as it was.
        const Pairs colourKey = pairedLines(argv[4], {"colourkey", count.c_str(), client.c_str()}).first();
        figures.append({"colour_field_keystroke_with_hues_vs_without", colourKey.ratio(), 1.10,
                        msPress(median(colourKey.a)), msPress(median(colourKey.b))});
        Pairs pickerRss;
        for (int i = 0; i < std::max(3, pairs / 7); ++i) {
            pickerRss.a.append(residentMb(argv[4], "kestrith", client.c_str(), "huepickerrss"));
            pickerRss.b.append(residentMb(argv[4], "bare", client.c_str(), "huepickerrss"));
        }
        figures.append({"hue_picker_rss_vs_bare_list", pickerRss.ratio(), 1.10, mb(median(pickerRss.a)),
                        mb(median(pickerRss.b))});
    }

    // Times that are figures of their own, beside the ratios.
    QList<std::pair<std::string, double>> times;
    if (argc > 7) {
        const std::string count = std::to_string(pairs);
        const Pairs shard = pairedLines(argv[6], {count.c_str(), argv[7]}).first();
        figures.append({"index_scripts_vs_read", shard.ratio(), 2.0, ms(median(shard.a) / 1e6), ms(median(shard.b) / 1e6)});
        times.append({"index_scripts_ms", median(shard.a) / 1e6});
        const Pairs check = pairedLines(argv[6], {"check", count.c_str(), argv[7]}).first();
        figures.append({"check_stock_pack_vs_index", check.ratio(), 10.0, ms(median(check.a) / 1e6),
                        ms(median(check.b) / 1e6)});
    }

    std::printf("%-34s %16s %16s %8s %8s\n", "figure", "kestrith", "floor", "ratio", "goal");
    for (const Figure &f : figures) {
        const std::string goal = QString::number(f.goal, 'f', 2).toStdString();
        std::printf("%-34s %16s %16s %8.2f %8s\n", f.name.c_str(), f.measured.c_str(), f.floor.c_str(), f.value,
                    (f.goal == 0 ? "none" : f.value <= f.goal ? "<= " + goal : "MISSED " + goal).c_str());
    }
    std::printf("(%d pairs, medians)\n", pairs);
    for (const Figure &f : figures)
        std::printf("%s=%.3f\n", f.name.c_str(), f.value);
    for (const auto &[name, value] : times)
        std::printf("%s=%.3f\n", name.c_str(), value);
    return 0;
}
