#include "bench/FigureTable.h"

#include <cstdio>

namespace orvanta::bench {

namespace {

std::vector<Figure>& figures()
{
    static std::vector<Figure> all;
    return all;
}

double counter(const benchmark::BenchmarkReporter::Run& run, const char* name)
{
    const auto found = run.counters.find(name);
    return found == run.counters.end() ? 0.0 : found->second.value;
}

std::string number(double value, const std::string& unit)
{
    char text[32];
    std::snprintf(text, sizeof text, unit == "MiB" ? "%.0f %s" : "%.1f %s", value, unit.c_str());
    return text;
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
}

void FigureReporter::ReportRuns(const std::vector<Run>& runs)
{
    ConsoleReporter::ReportRuns(runs);
    for (const Run& run : runs) {
        // The median when there were repetitions; a single run stands for itself.
        const bool median = run.run_type == Run::RT_Aggregate && run.aggregate_name == "median";
        const bool single = run.run_type == Run::RT_Iteration && run.repetitions <= 1;
        if (!median && !single && !run.error_occurred)
            continue;
        Numbers& numbers = numbers_[run.run_name.function_name];
        if (run.error_occurred) {
            numbers.error = run.error_message;
            continue;
        }
        numbers.ours = counter(run, "ours");
        numbers.reference = counter(run, "reference");
        numbers.target = counter(run, "target");
    }
}

void FigureReporter::Finalize()
{
    ConsoleReporter::Finalize();
    std::FILE* out = stdout;
    std::fprintf(out, "\n%-22s %12s %12s  %-26s %12s  %-25s %s\n", "figure", "ours", "reference",
                 "(reference is)", "target", "(target is)", "holds");
    for (const Figure& figure : figures()) {
        const auto found = numbers_.find(figure.name);
        if (found == numbers_.end())
            continue;
        const Numbers& n = found->second;
        if (!n.error.empty()) {
            std::fprintf(out, "%-22s error: %s\n", figure.name.c_str(), n.error.c_str());
            continue;
        }
        std::fprintf(out, "%-22s %12s %12s  %-26s %12s  %-25s %s\n", figure.name.c_str(),
                     number(n.ours, figure.unit).c_str(),
                     n.reference > 0 ? number(n.reference, figure.unit).c_str() : "-",
                     figure.reference.c_str(), number(n.target, figure.unit).c_str(),
                     figure.target.c_str(), n.ours <= n.target ? "yes" : "NO");
    }
    std::fflush(out);
}

} // namespace orvanta::bench
