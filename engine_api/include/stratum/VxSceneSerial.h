#pragma once
// Writes and reads a scene as a binary scene file (after the leading version,
// which VxScene::save and VxScene::load handle).

#include <wqglobal/Serializeable.h>

namespace stratum {

class VxScene;

class VxSceneSerial : public wqglobal::Serializeable {
public:
    explicit VxSceneSerial(VxScene* scene) : scene_(scene) {}

    int version() override { return 101; }
    bool save(std::fstream& out, wqglobal::Tracer* tracer) override;
    // False, reading nothing, for a version below 100 or above 200; false
    // with a log line, the scene unchanged, for a damaged file.
    bool load(std::fstream& in, int version, wqglobal::Tracer* tracer) override;

private:
    VxScene* scene_;
};

} // namespace stratum
