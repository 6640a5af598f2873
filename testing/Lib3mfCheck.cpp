/*
 * Reads a 3MF file into a plain report and writes one from plain objects, both through lib3mf's C
 * interface, so that callers handle no lib3mf types. Each call creates its own model, then queries
 * a reader or writer from it, and turns a failed step into an error text. Handles are owned by
 * scope guards, which release them on early returns too; a model's guard is declared first and so
 * is released last. When built without lib3mf, the same two functions exist but do no work.
 */
#include "testing/Lib3mfCheck.hpp"

#if PLYVEX_HAVE_LIB3MF
#include <Model/COM/NMR_DLLInterfaces.h>
#endif

#if PLYVEX_HAVE_LIB3MF
// lib3mf's libzip keeps a few hundred bytes per archive it reads until exit;
// that is not ours to report.
extern "C" const char* __lsan_default_suppressions() {
    // LeakSanitizer calls this hook by its fixed name, and the pattern drops leaks whose call
    // stack passes through libzip.
    return "leak:libzip.so\n";
}
#endif

namespace testing_support {

#if PLYVEX_HAVE_LIB3MF

namespace {

// Releases a lib3mf handle when leaving the scope.
struct Lib3mfHandle {
    // Null means there is nothing to release. A copy of this struct would release the same handle
    // a second time, so pass it by reference or leave it in place.
    NMR::PLib3MFBase* handle = nullptr;
    ~Lib3mfHandle() {
        if (handle)
            NMR::lib3mf_release(handle);
    }
};

// Falls back to the call's own result when lib3mf has stored no code; a result of 0x80004005 then
// prints as 2147500037. Callers that kept no result pass 0. The message is copied into the
// returned string while the instance is still held.
std::string describe_lib3mf_error(NMR::PLib3MFBase* instance, HRESULT result) {
    DWORD code = 0;
    LPCSTR message = nullptr;
    NMR::lib3mf_getlasterror(instance, &code, &message);
    return "lib3mf error " + std::to_string(code ? code : DWORD(result)) + ": " +
           (message ? message : "no message");
}

} // namespace

// The report is filled as far as the work gets: a failure sets error and leaves read unset. Mesh
// vertices are copied in the mesh's own coordinates, without any build item or component
// transform.
Lib3mfReport lib3mf_read(const std::string& path, bool strict) {
    Lib3mfReport report;
    report.available = true;
    Lib3mfHandle model;
    NMR::PLib3MFModel* model_handle = nullptr;
    if (NMR::lib3mf_createmodel(&model_handle) != LIB3MF_OK) {
        report.error = "cannot create a lib3mf model";
        return report;
    }
    model.handle = model_handle;
    Lib3mfHandle reader;
    NMR::PLib3MFModelReader* reader_handle = nullptr;
    if (NMR::lib3mf_model_queryreader(model_handle, "3mf", &reader_handle) != LIB3MF_OK) {
        report.error = describe_lib3mf_error(model_handle, 0);
        return report;
    }
    reader.handle = reader_handle;
    // The mode has to be set before the read it is meant to govern.
    NMR::lib3mf_reader_setstrictmodeactive(reader_handle, strict);
    const HRESULT result = NMR::lib3mf_reader_readfromfileutf8(reader_handle, path.c_str());
    // Warnings are collected before the result is checked, so that a file that fails to read still
    // reports them.
    DWORD warning_count = 0;
    NMR::lib3mf_reader_getwarningcount(reader_handle, &warning_count);
    for (DWORD i = 0; i < warning_count; ++i) {
        DWORD code = 0;
        ULONG needed = 0;
        char text[1024] = {};
        NMR::lib3mf_reader_getwarningutf8(reader_handle, i, &code, text, sizeof(text), &needed);
        report.warnings.push_back(std::to_string(code) + ": " + text);
    }
    if (result != LIB3MF_OK) {
        report.error = describe_lib3mf_error(reader_handle, result);
        return report;
    }
    report.read = true;

    Lib3mfHandle objects;
    NMR::PLib3MFModelResourceIterator* object_iterator = nullptr;
    if (NMR::lib3mf_model_getobjects(model_handle, &object_iterator) == LIB3MF_OK) {
        objects.handle = object_iterator;
        BOOL more = false;
        // The iterator starts before the first entry, so each step comes before the count: two
        // objects give more as true, true, false. Component objects count here too, while the mesh
        // loop below leaves them out.
        while (NMR::lib3mf_resourceiterator_movenext(object_iterator, &more) == LIB3MF_OK && more)
            ++report.objects;
    }
    Lib3mfHandle meshes;
    NMR::PLib3MFModelResourceIterator* mesh_iterator = nullptr;
    if (NMR::lib3mf_model_getmeshobjects(model_handle, &mesh_iterator) == LIB3MF_OK) {
        meshes.handle = mesh_iterator;
        BOOL more = false;
        while (NMR::lib3mf_resourceiterator_movenext(mesh_iterator, &more) == LIB3MF_OK && more) {
            NMR::PLib3MFModelResource* resource = nullptr;
            if (NMR::lib3mf_resourceiterator_getcurrent(mesh_iterator, &resource) != LIB3MF_OK)
                break;
            // Each current resource comes with a reference of its own, which this guard gives back
            // at the end of the turn.
            Lib3mfHandle current{resource};
            DWORD vertex_count = 0, triangle_count = 0;
            NMR::lib3mf_meshobject_getvertexcount(resource, &vertex_count);
            NMR::lib3mf_meshobject_gettrianglecount(resource, &triangle_count);
            std::vector<NMR::MODELMESHVERTEX> vertices(vertex_count);
            std::vector<NMR::MODELMESHTRIANGLE> triangles(triangle_count);
            // A mesh without vertices or triangles skips the calls, as there is no buffer to fill,
            // but still gets its entry in the report.
            if (vertex_count)
                NMR::lib3mf_meshobject_getvertices(resource, vertices.data(), vertex_count,
                                                   nullptr);
            if (triangle_count)
                NMR::lib3mf_meshobject_gettriangleindices(resource, triangles.data(),
                                                          triangle_count, nullptr);
            // The reference is good only until the next emplace_back, so it must not outlive this
            // turn of the loop.
            Lib3mfMesh& mesh = report.meshes.emplace_back();
            for (const NMR::MODELMESHVERTEX& v : vertices)
                mesh.vertices.push_back({v.m_fPosition[0], v.m_fPosition[1], v.m_fPosition[2]});
            for (const NMR::MODELMESHTRIANGLE& t : triangles)
                mesh.triangles.push_back({t.m_nIndices[0], t.m_nIndices[1], t.m_nIndices[2]});
        }
    }
    // These are placements, not objects: one object placed twice counts as two.
    Lib3mfHandle items;
    NMR::PLib3MFModelBuildItemIterator* item_iterator = nullptr;
    if (NMR::lib3mf_model_getbuilditems(model_handle, &item_iterator) == LIB3MF_OK) {
        items.handle = item_iterator;
        BOOL more = false;
        while (NMR::lib3mf_builditemiterator_movenext(item_iterator, &more) == LIB3MF_OK && more)
            ++report.build_items;
    }
    return report;
}

namespace {

// Copies entry for entry without transposing, so rows[1][3] lands in m_fFields[1][3].
NMR::MODELTRANSFORM lib3mf_transform(const Lib3mfTransform& rows) {
    NMR::MODELTRANSFORM transform{};
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 4; ++c)
            transform.m_fFields[r][c] = rows[size_t(r)][size_t(c)];
    return transform;
}

} // namespace

// An object may refer only to one before it in the list, as a component needs the handle already
// stored for its source: a mesh at 0 can be followed by an object with component_of 0. On success
// error is left untouched.
bool lib3mf_write(const std::string& path, const std::vector<Lib3mfWriteObject>& objects,
                  std::string& error) {
    Lib3mfHandle model;
    NMR::PLib3MFModel* model_handle = nullptr;
    if (NMR::lib3mf_createmodel(&model_handle) != LIB3MF_OK) {
        error = "cannot create a lib3mf model";
        return false;
    }
    model.handle = model_handle;
    // Sized once and never grown, because moving the guards to new storage would copy them and
    // release their handles early.
    std::vector<Lib3mfHandle> written(objects.size());
    for (size_t i = 0; i < objects.size(); ++i) {
        const Lib3mfWriteObject& object = objects[i];
        NMR::PLib3MFModelObjectResource* resource = nullptr;
        // Index 0 is a valid source, so a negative value is what marks a mesh object. For a
        // component object the mesh field is ignored.
        if (object.component_of >= 0) {
            NMR::PLib3MFModelComponentsObject* components = nullptr;
            NMR::PLib3MFModelComponent* component = nullptr;
            NMR::MODELTRANSFORM transform = lib3mf_transform(object.component_transform);
            if (NMR::lib3mf_model_addcomponentsobject(model_handle, &components) != LIB3MF_OK ||
                NMR::lib3mf_componentsobject_addcomponent(
                    components, written[size_t(object.component_of)].handle, &transform,
                    &component) != LIB3MF_OK) {
                error = describe_lib3mf_error(model_handle, 0);
                return false;
            }
            // The model keeps the component; only this call's reference is given back, as with the
            // build items below.
            NMR::lib3mf_release(component);
            resource = components;
        } else {
            NMR::PLib3MFModelMeshObject* mesh = nullptr;
            std::vector<NMR::MODELMESHVERTEX> vertices;
            for (const auto& v : object.mesh.vertices)
                vertices.push_back({{v[0], v[1], v[2]}});
            std::vector<NMR::MODELMESHTRIANGLE> triangles;
            for (const auto& t : object.mesh.triangles)
                triangles.push_back({{t[0], t[1], t[2]}});
            if (NMR::lib3mf_model_addmeshobject(model_handle, &mesh) != LIB3MF_OK ||
                NMR::lib3mf_meshobject_setgeometry(mesh, vertices.data(), DWORD(vertices.size()),
                                                   triangles.data(),
                                                   DWORD(triangles.size())) != LIB3MF_OK) {
                error = describe_lib3mf_error(model_handle, 0);
                return false;
            }
            resource = mesh;
        }
        // Stored before naming and placing, so that a failure there still releases the resource
        // and later objects can refer to it.
        written[i].handle = resource;
        if (!object.name.empty())
            NMR::lib3mf_object_setnameutf8(resource, object.name.c_str());
        // An object without placements is still written as a resource but is not part of the
        // build, which suits one used only as a component's source.
        for (const Lib3mfTransform& placement : object.placements) {
            NMR::MODELTRANSFORM transform = lib3mf_transform(placement);
            NMR::PLib3MFModelBuildItem* item = nullptr;
            if (NMR::lib3mf_model_addbuilditem(model_handle, resource, &transform, &item) !=
                LIB3MF_OK) {
                error = describe_lib3mf_error(model_handle, 0);
                return false;
            }
            NMR::lib3mf_release(item);
        }
    }
    Lib3mfHandle writer;
    NMR::PLib3MFModelWriter* writer_handle = nullptr;
    if (NMR::lib3mf_model_querywriter(model_handle, "3mf", &writer_handle) != LIB3MF_OK) {
        error = describe_lib3mf_error(model_handle, 0);
        return false;
    }
    writer.handle = writer_handle;
    const HRESULT result = NMR::lib3mf_writer_writetofileutf8(writer_handle, path.c_str());
    if (result != LIB3MF_OK) {
        // The writer, not the model, holds the error of a failed write.
        error = describe_lib3mf_error(writer_handle, result);
        return false;
    }
    return true;
}

#else

// The report keeps its default values; available is set only in the lib3mf build.
Lib3mfReport lib3mf_read(const std::string&, bool) {
    return {};
}

// No file is created, and the error names the package to install.
bool lib3mf_write(const std::string&, const std::vector<Lib3mfWriteObject>&, std::string& error) {
    error = "lib3mf-dev is not installed";
    return false;
}

#endif

} // namespace testing_support
