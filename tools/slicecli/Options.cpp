/*
 * Turns the command line into an Options value in one pass from left to right, then checks that
 * the combination makes sense. Errors are thrown at the first bad argument, so the order of
 * arguments decides which one is reported. Help and the settings list skip the final checks, since
 * they need neither a model nor an output file. When an option with a single value is repeated the
 * last one wins, while --set adds up in the order given.
 */
#include "tools/slicecli/Options.hpp"

#include <locale>
#include <sstream>
#include <stdexcept>

namespace slicecli {

Options parse_options(const std::vector<std::string>& arguments) {
    Options options;
    for (size_t i = 0; i < arguments.size(); ++i) {
        const std::string& arg = arguments[i];
        // Fetches the value of the current option and moves `i` onto it, so the loop does not read
        // it again as an argument. `arg` stays bound to the option, which lets the message name
        // it. A value is taken as it stands, even if it starts with a dash.
        auto value = [&]() -> const std::string& {
            if (i + 1 >= arguments.size())
                throw std::runtime_error(arg + " needs a value");
            return arguments[++i];
        };
        if (arg == "-o" || arg == "--output") {
            options.output = value();
        } else if (arg == "--cube") {
            std::istringstream in(value());
            // The classic locale keeps the decimal point a point whatever the user's locale is.
            in.imbue(std::locale::classic());
            // Zero has to be refused because a cube of 0 means "no cube" in the check after the
            // loop. The negated comparison would refuse NaN too, which `<= 0` would let through.
            if (!(in >> options.cube) || !(options.cube > 0) || options.cube > 1000)
                throw std::runtime_error("--cube needs a size in mm above 0, up to 1000");
        } else if (arg == "--threads") {
            std::istringstream in(value());
            in.imbue(std::locale::classic());
            // Requiring the end of the text refuses "4x" and "2.5", which would otherwise read as
            // 4 and 2. Zero is refused since it stands for the default of all cores.
            if (!(in >> options.threads) || !in.eof() || options.threads < 1 ||
                options.threads > 1024)
                throw std::runtime_error("--threads needs a count from 1 to 1024");
        } else if (arg == "--set") {
            const std::string& pair = value();
            const size_t equals = pair.find('=');
            // Only the first '=' separates, so "a=b=c" sets "a" to "b=c". "a=" is allowed and
            // gives an empty value; "=b" has no key and is refused.
            if (equals == std::string::npos || equals == 0)
                throw std::runtime_error("--set needs KEY=VALUE, not " + pair);
            options.settings.emplace_back(pair.substr(0, equals), pair.substr(equals + 1));
        } else if (arg == "--analyse" || arg == "--analyze") {
            options.analyse = true;
        } else if (arg == "--centre" || arg == "--center") {
            options.centre = true;
        } else if (arg == "--timings") {
            options.timings = true;
        } else if (arg == "--quiet") {
            options.quiet = true;
        } else if (arg == "--verbose") {
            options.verbose = true;
        } else if (arg == "--list-settings") {
            options.list_settings = true;
            // The pattern is optional, so the next argument is taken only if it is not empty and
            // does not look like an option. A model name placed here would be read as the pattern.
            if (i + 1 < arguments.size() && !arguments[i + 1].empty() && arguments[i + 1][0] != '-')
                options.settings_pattern = arguments[++i];
        } else if (arg == "-h" || arg == "--help") {
            options.help = true;
            // Nothing after --help is looked at, but a mistake before it has already been thrown.
            return options;
        } else if (!arg.empty() && arg[0] == '-') {
            // This must come after all known options, as it catches whatever else starts with a
            // dash, a lone "-" included.
            throw std::runtime_error("unknown option " + arg);
        } else if (options.input.empty()) {
            options.input = arg;
        } else {
            throw std::runtime_error("more than one model given");
        }
    }
    if (options.list_settings)
        return options;
    // Exactly one source is allowed. The two sides are equal when both are missing (true == true)
    // and when both are given (false == false).
    if (options.input.empty() == (options.cube == 0))
        throw std::runtime_error("give one model file or --cube SIZE");
    if (options.output.empty())
        throw std::runtime_error("give the output file with -o");
    return options;
}

// This text is kept by hand: a new option, limit or default in parse_options has to be repeated
// here.
void print_usage(std::ostream& out) {
    out << "usage: slicecli (MODEL.stl | PROJECT.3mf | --cube SIZE) -o OUT.gcode [--set "
           "KEY=VALUE]... "
           "[--centre] [--threads N] [--analyse] [--timings] [--quiet] [--verbose]\n"
           "       slicecli --list-settings [PATTERN]\n"
           "  --cube SIZE      slice a cube of SIZE mm instead of a file\n"
           "  --set KEY=VALUE  a print setting (repeatable); over a project's own\n"
           "  --centre         move a project's objects together to the middle of the\n"
           "                   bed, as a mesh is placed\n"
           "  --threads N      slice with N worker threads (default: all cores)\n"
           "  --analyse        add each layer's print time to the summary\n"
           "  --timings        the wall and CPU time of each stage, on standard error\n"
           "  --quiet          no progress bar, no summary\n"
           "  --verbose        the engine's notes on standard error too (by default only\n"
           "                   its warnings and errors)\n"
           "  --list-settings [PATTERN]\n"
           "                   list the print settings whose key or label contains\n"
           "                   PATTERN (any letter case): label, type, unit, default,\n"
           "                   limits, choices and a short description\n"
           "After a slice, standard output carries its summary and nothing else: layers,\n"
           "print time, filament (with grams and cost when filament_density and\n"
           "filament_cost are set) and the time of each feature.\n"
           "Exit status: 0 done, 1 the slice failed, 2 a wrong command line or setting,\n"
           "130 stopped by Ctrl-C.\n";
}

} // namespace slicecli
