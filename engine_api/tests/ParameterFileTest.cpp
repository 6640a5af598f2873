/*
 * Checks the text and the file that the engine produces from a print configuration and a model.
 * Configuration options land under "global"; objects with their volumes, instances and settings
 * land under "model", numbered from zero. The first test compares a whole file byte for byte and
 * then looks at its permission bits, and the second covers an empty model, a missing folder and a
 * symbolic link. Both work in a scratch folder and share no state.
 */
#include "engine_api/ParameterFile.hpp"

#include "engine/config/DynamicConfig.hpp"
#include "engine/model/ModelConfig.hpp"
#include "engine/model/ModelInstance.hpp"
#include "engine/model/ModelObject.hpp"
#include "engine/model/ModelVolume.hpp"
#include "engine/model/tests/MeshFixtures.hpp"

#include "testing/FileBytes.hpp"
#include "testing/ScratchDir.hpp"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
#include <fstream>

namespace {

// Masks off the file type but keeps the set-user, set-group and sticky bits, so a comparison with
// 0600 is exact. A failed stat is recorded without stopping the test, and the zeroed struct then
// yields mode 0.
mode_t parameter_file_mode(const std::string& path) {
    struct stat info {};
    EXPECT_EQ(::stat(path.c_str(), &info), 0);
    return info.st_mode & 07777;
}

TEST(ApiParameterFile, GoldenFileRedactsCredentialsAndIsOwnerOnly) {
    Plyvex::DynamicPrintConfig config;
    Plyvex::config_set_option_text(&config, "layer_height", "0.2");
    Plyvex::config_set_option_text(&config, "printhost_apikey", "secret-key");
    // The byte FF cannot occur in UTF-8, so the expected text has the replacement character U+FFFD
    // (EF BF BD) in its place and the JSON stays valid.
    Plyvex::config_set_option_text(&config, "printer_model", "Pr\xFFnter");
    Plyvex::config_set_option_text(&config, "no_such_option", "left out");
    Plyvex::Model model;
    Plyvex::ModelObject& object = *model.add_object();
    Plyvex::settings_set_option_text(&object.config, "wall_loops", "3");
    object.add_volume(Plyvex::TriangleMesh(Plyvex::test::cube(10)));
    object.add_instance();
    object.add_instance()->transformation.set_offset(Plyvex::Vec3d(10, -2.5, 0));

    const std::string identity = "1.00000000 0.00000000 0.00000000 0.00000000\\n"
                                 "0.00000000 1.00000000 0.00000000 0.00000000\\n"
                                 "0.00000000 0.00000000 1.00000000 0.00000000\\n"
                                 "0.00000000 0.00000000 0.00000000 1.00000000";
    // Columns are padded to the widest number of the matrix: 10.00000000 and -2.50000000 take 11
    // characters, so 1.00000000 gets a leading blank here but none in the identity.
    const std::string moved = " 1.00000000  0.00000000  0.00000000 10.00000000\\n"
                              " 0.00000000  1.00000000  0.00000000 -2.50000000\\n"
                              " 0.00000000  0.00000000  1.00000000  0.00000000\\n"
                              " 0.00000000  0.00000000  0.00000000  1.00000000";
    // Keys come out sorted, not in the order they were set: printer_model precedes
    // printhost_apikey although it was set later, and volume "0" precedes "0trans", "1trans" and
    // "wall_loops".
    const std::string expected = "{\n"
                                 "    \"global\": {\n"
                                 "        \"layer_height\": \"0.2\",\n"
                                 "        \"printer_model\": \"Pr\xEF\xBF\xBDnter\",\n"
                                 "        \"printhost_apikey\": \"<redacted>\"\n"
                                 "    },\n"
                                 "    \"model\": {\n"
                                 "        \"0\": {\n"
                                 "            \"0\": {\n"
                                 "                \"transform\": \"" +
                                 identity +
                                 "\"\n"
                                 "            },\n"
                                 "            \"0trans\": \"" +
                                 identity +
                                 "\",\n"
                                 "            \"1trans\": \"" +
                                 moved +
                                 "\",\n"
                                 "            \"wall_loops\": \"3\"\n"
                                 "        }\n"
                                 "    }\n"
                                 "}\n";

    testing_support::ScratchDir scratch;
    const std::string path = scratch.path("kv_parameter.json");
    // An older file readable by everyone is replaced and closed to others.
    std::ofstream(path) << "old";
    ::chmod(path.c_str(), 0644);
    stratum::write_parameter_file(path, model, config);
    EXPECT_EQ(testing_support::file_bytes(path), expected);
    EXPECT_EQ(parameter_file_mode(path), 0600u);
}

TEST(ApiParameterFile, EmptyModelUnwritablePathAndSymbolicLinks) {
    Plyvex::DynamicPrintConfig config;
    Plyvex::config_set_option_text(&config, "layer_height", "0.2");
    Plyvex::Model model;
    // Without objects the "model" member is still written, as {} on one line.
    EXPECT_EQ(
        stratum::parameter_file_text(model, config),
        "{\n    \"global\": {\n        \"layer_height\": \"0.2\"\n    },\n    \"model\": {}\n}\n");

    testing_support::ScratchDir scratch;
    // A missing folder: no file, no error.
    const std::string missing = scratch.path("no/such/kv_parameter.json");
    EXPECT_NO_THROW(stratum::write_parameter_file(missing, model, config));
    EXPECT_FALSE(std::filesystem::exists(missing));
    // A link planted in the temporary folder is not written through.
    const std::string target = scratch.path("target");
    std::ofstream(target) << "untouched";
    const std::string link = scratch.path("kv_parameter.json");
    std::filesystem::create_symlink(target, link);
    stratum::write_parameter_file(link, model, config);
    // The check is on the target alone: its bytes must stay as they were, whatever becomes of the
    // link itself.
    EXPECT_EQ(testing_support::file_bytes(target), "untouched");
}

} // namespace
