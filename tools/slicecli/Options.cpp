#include "tools/slicecli/Options.hpp"

#include <locale>
#include <sstream>
#include <stdexcept>

namespace slicecli {

Options parse_options(const std::vector<std::string>& arguments) {
    Options options;
    for (size_t i = 0; i < arguments.size(); ++i) {
        const std::string& arg = arguments[i];
        auto value = [&]() -> const std::string& {
            if (i + 1 >= arguments.size())
                throw std::runtime_error(arg + " needs a value");
            return arguments[++i];
        };
        if (arg == "-o" || arg == "--output") {
            options.output = value();
        } else if (arg == "--cube") {
            std::istringstream in(value());
            in.imbue(std::locale::classic());
            if (!(in >> options.cube) || !(options.cube > 0) || options.cube > 1000)
                throw std::runtime_error("--cube needs a size in mm above 0, up to 1000");
        } else if (arg == "--threads") {
            std::istringstream in(value());
            in.imbue(std::locale::classic());
            if (!(in >> options.threads) || options.threads < 1 || options.threads > 1024)
                throw std::runtime_error("--threads needs a count from 1 to 1024");
        } else if (arg == "--set") {
            const std::string& pair = value();
            const size_t equals = pair.find('=');
            if (equals == std::string::npos || equals == 0)
                throw std::runtime_error("--set needs KEY=VALUE, not " + pair);
            options.settings.emplace_back(pair.substr(0, equals), pair.substr(equals + 1));
        } else if (arg == "--analyse" || arg == "--analyze") {
            options.analyse = true;
        } else if (arg == "--quiet") {
            options.quiet = true;
        } else if (arg == "-h" || arg == "--help") {
            options.help = true;
            return options;
        } else if (!arg.empty() && arg[0] == '-') {
            throw std::runtime_error("unknown option " + arg);
        } else if (options.input.empty()) {
            options.input = arg;
        } else {
            throw std::runtime_error("more than one model given");
        }
    }
    if (options.input.empty() == (options.cube == 0))
        throw std::runtime_error("give one model file or --cube SIZE");
    if (options.output.empty())
        throw std::runtime_error("give the output file with -o");
    return options;
}

void print_usage(std::ostream& out) {
    out << "usage: slicecli (MODEL.stl | --cube SIZE) -o OUT.gcode [--set KEY=VALUE]... "
           "[--threads N] [--analyse] [--quiet]\n"
           "  --cube SIZE      slice a cube of SIZE mm instead of a file\n"
           "  --set KEY=VALUE  a print setting (repeatable)\n"
           "  --threads N      slice on N worker threads (default: all)\n"
           "  --analyse        print the time and filament totals of the G-code\n"
           "  --quiet          no progress bar\n"
           "Ctrl-C stops a running slice.\n";
}

} // namespace slicecli
