/*
 * Gives the host a matrix object whose state is an engine transformation, so offset, rotation and
 * scaling are worked out by the engine. Each accessor converts between the host's and the engine's
 * vector or matrix type and keeps no second copy of the values.
 */
#include <stratum/Matrix.h>

#include "engine_api/MeshConversion.hpp"

#include "engine/model/Transformation.hpp"

namespace stratum {

struct MatrixTransform {
    Plyvex::Transformation transformation;
};

namespace {

trimesh::Vec3d to_host(const Plyvex::Vec3d& v) {
    return trimesh::Vec3d(v.x(), v.y(), v.z());
}

Plyvex::Vec3d to_engine(const trimesh::Vec3d& v) {
    return Plyvex::Vec3d(v[0], v[1], v[2]);
}

} // namespace

// Created here so that the accessors can use transform_ without testing it for null.
Matrix::Matrix() : transform_(std::make_shared<MatrixTransform>()) {}

trimesh::XForm<double> Matrix::get_matrix() const {
    trimesh::XForm<double> out;
    // The 16 values are copied in storage order without transposing, the same order set_matrix
    // relies on, so a matrix set and read back keeps its layout.
    const double* values = transform_->transformation.get_matrix().data();
    for (int i = 0; i < 16; ++i)
        out.m[i] = values[i];
    return out;
}

void Matrix::set_matrix(const trimesh::XForm<double>& matrix) {
    transform_->transformation.set_matrix(xform_to_transform3d(matrix));
}

trimesh::Vec3d Matrix::get_offset() const {
    return to_host(transform_->transformation.get_offset());
}

void Matrix::set_offset(const trimesh::Vec3d& offset) {
    transform_->transformation.set_offset(to_engine(offset));
}

trimesh::Vec3d Matrix::get_rotation() const {
    return to_host(transform_->transformation.get_rotation());
}

trimesh::Vec3d Matrix::get_scaling_factor() const {
    return to_host(transform_->transformation.get_scaling_factor());
}

void Matrix::set_scaling_factor(const trimesh::Vec3d& factors) {
    transform_->transformation.set_scaling_factor(to_engine(factors));
}

} // namespace stratum
