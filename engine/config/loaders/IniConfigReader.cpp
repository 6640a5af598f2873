/*
 * Sets config options from an INI file or from a property tree that is already parsed.
 * load_from_ini checks and parses the file, then hands the tree to load_from_tree, which sets each
 * entry as text in tree order. The replacements collected in the log are moved out to the caller.
 */
#include "engine/config/ConfigBase.hpp"

#include "engine/config/Exception.hpp"
#include "engine/config/loaders/ConfigFileCheck.hpp"

#include <boost/format.hpp>
#include <boost/property_tree/ini_parser.hpp>
#include <boost/property_tree/ptree.hpp>

namespace Plyvex {

std::vector<ValueSubstitution> ConfigBase::load_from_tree(const boost::property_tree::ptree& tree,
                                                          SubstitutionRule rule) {
    SubstitutionLog log;
    log.rule = rule;
    for (const auto& [key, child] : tree) {
        // Unknown keys are skipped, but a rejected value ends the load and the entries set before
        // it stay set.
        try {
            if (!try_set_from_text(key, child.data(), log, false))
                throw BadOptionValueException(
                    (boost::format("Invalid value provided for parameter %1%: %2%") % key %
                     child.data())
                        .str());
        } catch (const UnknownOptionException&) {
        }
    }
    return std::move(log.substitutions);
}

std::vector<ValueSubstitution> ConfigBase::load_from_ini(const std::string& path,
                                                         SubstitutionRule rule) {
    refuse_unreadable_config_file(path, config_file_max_bytes);
    boost::property_tree::ptree tree;
    // Outside the try block, so a syntax error leaves as the library's own exception, without the
    // path wrapper below.
    boost::property_tree::read_ini(path, tree);
    try {
        return load_from_tree(tree, rule);
    } catch (const ConfigurationError& e) {
        throw ConfigurationError(
            (boost::format("Failed loading configuration file \"%1%\": %2%") % path % e.what())
                .str());
    }
}

} // namespace Plyvex
