/*
 * Keeps the list of described figures, stores each repetition's numbers as counters on the
 * benchmark state, and turns them into the closing table. ReportRuns reads the counters back and
 * gathers them by benchmark name; Finalize then walks the described figures and looks up their
 * samples by that same name. The figure list, the repetition override and the turn counter are
 * process-wide statics without locking. The override has to be set before figures are registered,
 * because callers pass the result of repetitionsFor into the registration.
 */
#include "bench/FigureTable.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace orvanta::bench {

namespace {

// A function-local static is built on first use, so figures can be described at any point. The
// order of the calls is the order of the table's rows.
std::vector<Figure>& figures()
{
    static std::vector<Figure> all;
    return all;
}

// 0 means that no override is set and each figure keeps its usual count.
int& repetitionsForAll()
{
    static int count = 0;
    return count;
}

// A missing counter reads as 0, which Finalize treats as having no reference or no target.
double counter(const benchmark::BenchmarkReporter::Run& run, const char* name)
{
    const auto found = run.counters.find(name);
    return found == run.counters.end() ? 0.0 : found->second.value;
}

// Google Benchmark 1.8 replaced a run's error_occurred and error_message (Debian 12 has 1.7) by
// skipped and skip_message (Debian 13 has 1.9); a figure skipped with an error failed.
template <typename Run>
bool failed(const Run& run)
{
    // The test works because Run is a template parameter: the branch naming a member this library
    // lacks is discarded without being compiled for it.
    if constexpr (requires { run.error_occurred; })
        return run.error_occurred;
    else
        return run.skipped != decltype(run.skipped){};
}

template <typename Run>
std::string failureOf(const Run& run)
{
    if constexpr (requires { run.error_message; })
        return run.error_message;
    else
        return run.skip_message;
}

// Takes a copy because nth_element reorders its input. For {4, 1, 3, 2} the middle index is 2,
// `upper` is 3, the largest value before it is 2, and the result is 2.5.
double median(std::vector<double> values)
{
    if (values.empty())
        return 0;
    const size_t middle = values.size() / 2;
    std::nth_element(values.begin(), values.begin() + long(middle), values.end());
    const double upper = values[middle];
    if (values.size() % 2 == 1)
        return upper;
    return (upper + *std::max_element(values.begin(), values.begin() + long(middle))) / 2;
}

// The median absolute deviation, unscaled: half the repetitions lie within median +- this.
// Unlike the standard deviation, one repetition hit by a burst of other work barely moves it.
double medianDeviation(const std::vector<double>& values)
{
    // For {10, 11, 12, 13, 90} the centre is 12, the deviations are 2, 1, 0, 1 and 78, and their
    // median is 1.
    const double centre = median(values);
    std::vector<double> deviations;
    for (const double value : values)
        deviations.push_back(std::fabs(value - centre));
    return median(deviations);
}

std::string number(double value, const std::string& unit)
{
    char text[32];
    std::snprintf(text, sizeof text, unit == "MiB" ? "%.0f" : "%.1f", value);
    return text;
}

// "median +- deviation unit", or "median unit" for a figure measured once.
std::string withSpread(const std::vector<double>& values, const std::string& unit, bool spread)
{
    if (!spread)
        return number(median(values), unit) + " " + unit;
    return number(median(values), unit) + " ± " + number(medianDeviation(values), unit) + " " +
           unit;
}

// The rounding is for display only: a median ratio of 1.004 prints as 1.00 but is still judged as
// above 1.
std::string ratioText(const std::vector<double>& ratios, bool spread)
{
    char text[32];
    if (spread)
        std::snprintf(text, sizeof text, "%.2f ± %.2f", median(ratios), medianDeviation(ratios));
    else
        std::snprintf(text, sizeof text, "%.2f", median(ratios));
    return text;
}

// printf pads by bytes; "±" takes two of them but one column.
std::string padded(const std::string& text, size_t width)
{
    // Counts the bytes that do not continue a UTF-8 character. "1.0 ± 0.1 ms" has 13 bytes but 12
    // columns, so a width of 18 puts 6 spaces before it. Text wider than the column is kept whole.
    size_t columns = 0;
    for (const char c : text)
        columns += (static_cast<unsigned char>(c) & 0xC0) != 0x80;
    return std::string(width > columns ? width - columns : 0, ' ') + text;
}

} // namespace

void describeFigure(Figure figure)
{
    figures().push_back(std::move(figure));
}

void recordFigure(benchmark::State& state, double ours, double reference, double target)
{
    state.counters["ours"] = ours;
    state.counters["reference"] = reference;
    state.counters["target"] = target;
    // The guard avoids dividing by zero for figures without a target.
    state.counters["ratio"] = target > 0 ? ours / target : 0;
}

TimedPair timeInTurn(const std::function<double()>& ours, const std::function<double()>& reference)
{
    // Shared by every figure, so the alternation runs on from one to the next. In 41 repetitions
    // one side goes first 21 times and the other 20.
    static unsigned turn = 0;
    TimedPair pair;
    if (turn++ % 2 == 0) {
        pair.ours = ours();
        pair.reference = reference();
    } else {
        pair.reference = reference();
        pair.ours = ours();
    }
    return pair;
}

int repetitionsFor(int usual)
{
    return repetitionsForAll() > 0 ? repetitionsForAll() : usual;
}

void setRepetitionsForAll(int repetitions)
{
    repetitionsForAll() = repetitions;
}

// May be called several times for one benchmark, so the samples add up in samples_ until Finalize
// reads them.
void FigureReporter::ReportRuns(const std::vector<Run>& runs)
{
    // Every repetition comes here, so that the table can take its own medians and spreads;
    // the console shows only the aggregates of repeated figures.
    std::vector<Run> shown;
    for (const Run& run : runs) {
        const bool repeated = run.run_type == Run::RT_Iteration && run.repetitions > 1;
        if (!repeated || failed(run))
            shown.push_back(run);
        // function_name is the name as registered, without the suffixes the library appends for
        // iterations or repetitions, so it matches Figure::name.
        Samples& samples = samples_[run.run_name.function_name];
        if (failed(run)) {
            // One failed repetition is enough for Finalize to print the error in place of the
            // figure's numbers; with several, the last message stays.
            samples.error = failureOf(run);
            continue;
        }
        const bool median = run.run_type == Run::RT_Aggregate && run.aggregate_name == "median";
        // Aggregates would count the same repetitions twice. Only the median is let in, and only
        // when no repetition came before it, as when the library is told to report aggregates
        // alone.
        if (run.run_type == Run::RT_Aggregate && !(median && samples.ours.empty()))
            continue;
        samples.medianOnly = median;
        samples.ours.push_back(counter(run, "ours"));
        samples.reference.push_back(counter(run, "reference"));
        samples.target.push_back(counter(run, "target"));
        samples.ratio.push_back(counter(run, "ratio"));
    }
    if (!shown.empty())
        ConsoleReporter::ReportRuns(shown);
}

void FigureReporter::Finalize()
{
    ConsoleReporter::Finalize();
    std::FILE* out = stdout;
    std::fprintf(out,
                 "\nmedian ± median absolute deviation over n repetitions; holds: the median of "
                 "ours / target is at most 1\n");
    std::fprintf(out, "%-20s %3s %18s %18s  %-26s %10s  %-22s %13s  %s\n", "figure", "n", "ours",
                 "reference", "(reference is)", "target", "(target is)", "ours/target", "holds");
    for (const Figure& figure : figures()) {
        const auto found = samples_.find(figure.name);
        // A described figure that did not run, for example one excluded by a filter, gets no row.
        if (found == samples_.end())
            continue;
        const Samples& s = found->second;
        if (!s.error.empty()) {
            std::fprintf(out, "%-20s error: %s\n", figure.name.c_str(), s.error.c_str());
            continue;
        }
        // A single sample always has a deviation of 0, which would look like a perfectly steady
        // figure, so none is printed.
        const bool spread = s.ours.size() > 1;
        const bool hasReference = median(s.reference) > 0;
        // A figure without a target is shown for what it explains, not judged.
        const bool hasTarget = median(s.target) > 0;
        // The verdict uses the median of the per-repetition ratios, not the ratio of the printed
        // medians. Ours of 10, 20, 30 against targets of 10, 10, 40 gives ratios of 1, 2 and 0.75,
        // whose median of 1 holds, although the medians 20 and 10 would give 2. The c_str()
        // pointers stay valid because the temporaries live until the whole call ends.
        std::fprintf(
            out, "%-20s %3s %s %s  %-26s %10s  %-22s %s  %s\n", figure.name.c_str(),
            s.medianOnly ? "?" : std::to_string(s.ours.size()).c_str(),
            padded(withSpread(s.ours, figure.unit, spread), 18).c_str(),
            padded(hasReference ? withSpread(s.reference, figure.unit, spread) : "-", 18).c_str(),
            figure.reference.c_str(),
            hasTarget ? (number(median(s.target), figure.unit) + " " + figure.unit).c_str() : "-",
            figure.target.c_str(), padded(hasTarget ? ratioText(s.ratio, spread) : "-", 13).c_str(),
            !hasTarget             ? "-"
            : median(s.ratio) <= 1 ? "yes"
                                   : "NO");
    }
    std::fflush(out);
}

} // namespace orvanta::bench
