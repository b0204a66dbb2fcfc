// CglTex, a shared handle to one OpenGL 2D RGB texture (the mesh-like plot
// objects' texture image). Copies share one texture and one share count; the
// last share to go deletes the texture. GenerateTex, Activate, Deactivate
// and the release of the last share need a current OpenGL context.
#pragma once

#include <cstdint>

namespace VOQ {

class CglTex {
public:
    CglTex() = default;
    CglTex(const CglTex& other);
    // Lets go of the own texture, then shares the source's.
    CglTex operator=(const CglTex& other);
    ~CglTex();

    // Makes the texture from tightly packed RGB rows; nothing when the handle
    // already holds one (call DeleteTex first for a new texture).
    void GenerateTex(const unsigned char* rgb, int width, int height);
    // Removes this handle's share; the handle is empty afterwards.
    void DeleteTex();
    // Binds the texture on unit 0 and enables 2D texturing (nothing when
    // empty).
    void Activate() const;
    // Unbinds and disables 2D texturing on unit 0, also when empty.
    void Deactivate() const;

    bool IsEmpty() const { return refCount == nullptr; }
    int ShareCount() const { return refCount ? *refCount : 0; }
    unsigned int TexName() const { return texName ? *texName : 0; }

private:
    int32_t* refCount = nullptr;
    unsigned int* texName = nullptr;
};

} // namespace VOQ
