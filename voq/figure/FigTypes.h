// Codes shared by the figure document, its files and the scene:
//  - EFigType: the figure type, word 4 of a figure header;
//  - EDataType: the element type of a figure channel or of a PLY property;
//  - EPrimType: the group type of a BasicShape figure;
//  - EVolumeRenderMode: how a volume figure is drawn.
// And the bit casts that keep integer group starts in float slots.
#pragma once

#include <cstdint>
#include <cstring>

namespace VOQ {

// Figure types. The 3D types are 3, 4, 5, 6, 8, 9 and 10; 1, 2, 7 and 11 are
// 2D. 0 stands for "no figure" in query results.
enum EFigType : int32_t {
    FIG_NONE = 0,
    FIG_BAR2D = 1,
    FIG_CURVE = 2,
    FIG_HEIGHTMAP = 3,
    FIG_POLARMAP = 4,
    FIG_BASICSHAPE = 5,
    FIG_VOLUME = 6,
    FIG_VECTORMAP2D = 7,
    FIG_BAR3D = 8,
    FIG_PLATE = 9,
    FIG_TEXT3D = 10,
    FIG_IMAGE = 11
};

// True for the types drawn in 3D (3 to 10 except 7).
inline bool IsFigType3D(int type)
{
    return type >= FIG_HEIGHTMAP && type <= FIG_TEXT3D && type != FIG_VECTORMAP2D;
}

// Element types; any other code is invalid and counts one byte an element in
// the byte sizes of the figure document.
enum EDataType : int32_t {
    DT_UNKNOWN = 0,
    DT_INT8 = 1,
    DT_UINT8 = 2,
    DT_INT16 = 3,
    DT_UINT16 = 4,
    DT_INT32 = 5,
    DT_UINT32 = 6,
    DT_FLOAT32 = 7,
    DT_FLOAT64 = 8
};

// Bytes an element of the type takes: 1, 1, 2, 2, 4, 4, 4, 8 for codes 1 to
// 8; 1 for any other code.
inline int DataTypeSize(int type)
{
    switch (type) {
    case DT_INT16:
    case DT_UINT16: return 2;
    case DT_INT32:
    case DT_UINT32:
    case DT_FLOAT32: return 4;
    case DT_FLOAT64: return 8;
    default: return 1;
    }
}

// Group types of a BasicShape figure. 0 to 9 are OpenGL primitives, except
// that 2 is the line strip and 3 the line loop (OpenGL numbers them the other
// way round); 10 to 16 are solids whose instances are runs of 6 or 9 floats.
enum EPrimType : int32_t {
    PRIM_POINTS = 0,
    PRIM_LINES = 1,
    PRIM_LINE_STRIP = 2,
    PRIM_LINE_LOOP = 3,
    PRIM_TRIANGLES = 4,
    PRIM_TRIANGLE_STRIP = 5,
    PRIM_TRIANGLE_FAN = 6,
    PRIM_QUADS = 7,
    PRIM_QUAD_STRIP = 8,
    PRIM_POLYGON = 9,
    PRIM_CUBE = 10,
    PRIM_PIPE = 11,
    PRIM_PYRAMID = 12,
    PRIM_FRUSTUM = 13,
    PRIM_SPHERE = 14,
    PRIM_TORUS = 15,
    PRIM_LEGO = 16
};

// Volume rendering: 1 the whole volume, 2 three orthogonal planes.
enum EVolumeRenderMode : int32_t { VR_VOLUME = 1, VR_PLANES = 2 };

// The 32 bits of a float slot read as a signed integer (no value conversion).
inline int FloatToIndex(float f)
{
    static_assert(sizeof(float) == sizeof(int32_t), "group starts share 32-bit slots");
    int32_t i;
    std::memcpy(&i, &f, sizeof i);
    return i;
}

// The inverse of FloatToIndex: the integer's bits as a float slot.
inline float IndexToFloat(int i)
{
    const int32_t v = i;
    float f;
    std::memcpy(&f, &v, sizeof f);
    return f;
}

} // namespace VOQ
