// CVolume, the plot object of a Volume figure (type 6): 8-bit voxels drawn by
// texture slicing. The voxels go into one 3D texture, a 256-entry colour and
// opacity map into a 1D texture, and a GLSL fragment program (CVolumeShader)
// looks every fragment of the slicing polygons up in both, optionally with
// gradient lighting from light 0. Mode 1 slices the clip box back to front
// perpendicular to the viewing direction; mode 2 draws three orthogonal
// planes through the middle of the clip box. Needs OpenGL 2.0 through GLEW
// and more than one texture unit; without them only the clip box outline is
// drawn. No feedback drawing, triangles or file output.
//
// Unit coordinates (ux, uy, uz) in [0, 1]^3 map to the scene as
// extent min + u (max - min) and to the texture as (ux, uz, 1 - uy).
// CglShader compiles, links, switches and deletes GLSL programs.
// GUI thread only, with the OpenGL context current.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "voq/geometry2d/Pt2D.h"
#include "voq/geometry3d/Poly3D.h"
#include "voq/scene/MeshObject.h"

namespace VOQ {

class CglShader {
public:
    // Compiles the given texts (a missing one counts as compiled), replaces
    // the program *prog refers to and links. False without OpenGL 2.0, with
    // no text, or when compiling or linking fails. No message.
    static bool Install(const char* vertex, const char* fragment, uint64_t* prog);
    // Stops using programs and deletes prog when it is one.
    static void Uninstall(uint64_t prog);
    static void Enable(uint64_t prog);
    static void Disable();
};

class CVolumeShader {
public:
    CVolumeShader();
    ~CVolumeShader();
    CVolumeShader(const CVolumeShader&) = delete;
    CVolumeShader& operator=(const CVolumeShader&) = delete;

    // The plain program (false, with a message, when it fails), then the
    // lighting program (a message when it fails; still true). Both get the
    // samplers "VolumeTex" on unit 0 and "ColorMapTex" on unit 1.
    bool Install();
    // Deletes both programs; the names keep their values.
    void Uninstall();
    // The uniform "v3Sample" of the lighting program, which must be in use.
    void SetData_v3Sample(float x, float y, float z);

    uint64_t lightingProgram = 0;
    uint64_t plainProgram = 0;
    std::string plainSource;
    std::string lightingSource;
};

class CVolume : public CGLObject {
public:
    // Generates the two texture names (tex3D first).
    CVolume();
    // Deletes the textures and the programs.
    ~CVolume() override;
    CVolume(const CVolume&) = delete;
    CVolume& operator=(const CVolume&) = delete;
    // A new, empty volume object: nothing of the source is copied.
    CGLObject* Clone() const override { return new CVolume; }
    bool IsOpaque() const override { return false; }

    // False for a bad index or a figure not of type 6, and for a figure whose
    // X or Y channel holds fewer than three values, whose voxel counts are 0
    // or negative, or whose Z channel is shorter than nx ny nz bytes.
    // Otherwise the dimensions and extent; with OpenGL 2.0, more than one
    // texture unit and dimensions the 3D texture can take, the textures, the
    // settings (Update) and the programs.
    bool Read(int i, const CFigFile& doc) override;
    // Settings of figure i; the colour map is rebuilt when the colour table
    // or a transfer function list changed.
    bool Update(int i, const CFigFile& doc) override;
    void Draw(const CSize2D<int>& size) override;
    CCube<float> BoundingCube() const override;

    // Interpolates the transfer function lists (or takes a colour table's
    // colours; a table outside -1 .. 13 counts as -1) into colorMap and loads
    // it into tex1D. Only entries 0 .. 255 are written.
    void UpdateColorMap();
    void DrawFull();
    void DrawTriplane();
    // The slicing polygons of mode 1 in unit coordinates, back to front.
    void GetTextureMappingPolygons();

    int32_t sample = 1;
    bool lighting = false;
    bool show = false;
    int32_t colorTable = -1;
    std::vector<int32_t> rgbPos;
    std::vector<CPt3D<float>> rgbColor;
    std::vector<CPt2D<int>> alphaPos;
    CCube<float> clipBox = CCube<float>(0, 0, 0, 1, 1, 1);
    CClipBox glClipBox;
    int32_t vrMode = 1;
    bool shaderOk = false;
    int32_t dims[3] = {0, 0, 0};
    float extent[6] = {0, 0, 0, 0, 0, 0};
    float colorMap[256][4] = {};
    uint64_t tex3D = 0;
    uint64_t tex1D = 0;
    CPt3D<float> viewVec;
    CVolumeShader shader;
    std::vector<CPoly3D<float>> slices;

private:
    // The sample step, at least 1.
    int Step() const { return sample > 1 ? sample : 1; }
    void Corner(float ux, float uy, float uz) const;
};

} // namespace VOQ
