/*
 * Manages an OpenGL texture shared by copies of CglTex. A heap-allocated count and name are shared
 * by every copy. Copying or assigning increments the count, and DeleteTex, which the destructor
 * also calls, decrements it and frees the texture at zero.
 */
#include "voq/scene/GlTex.h"

#include <GL/glew.h>

namespace VOQ {

namespace {

// Rows are tightly packed RGB triples, so the unpack alignment must be 1:
// with the default 4 a row whose length is not a multiple of 4 bytes skews.
void LoadRGBTexture(unsigned int name, const unsigned char* rgb, int width, int height)
{
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, name);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGB, width, height, 0, GL_RGB, GL_UNSIGNED_BYTE, rgb);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
}

} // namespace

CglTex::CglTex(const CglTex& other) : refCount(other.refCount), texName(other.texName)
{
    // A copy of an empty handle stays empty.
    if (refCount) ++*refCount;
}

CglTex CglTex::operator=(const CglTex& other)
{
    // Without this guard, self-assignment could drop the last share and free the count before it
    // is read back.
    if (this != &other) {
        DeleteTex();
        refCount = other.refCount;
        texName = other.texName;
        if (refCount) ++*refCount;
    }
    return *this;
}

CglTex::~CglTex() { DeleteTex(); }

void CglTex::DeleteTex()
{
    if (refCount) {
        // The last share deletes the GL texture, the count and the name.
        if (--*refCount <= 0) {
            glDeleteTextures(1, texName);
            delete refCount;
            delete texName;
        }
    }
    // The handle is empty afterwards whether or not it was the last share.
    refCount = nullptr;
    texName = nullptr;
}

void CglTex::GenerateTex(const unsigned char* rgb, int width, int height)
{
    if (refCount) return;
    // A new texture starts with this handle as its only share.
    refCount = new int32_t(1);
    texName = new unsigned int(0);
    glGenTextures(1, texName);
    LoadRGBTexture(*texName, rgb, width, height);
}

void CglTex::Activate() const
{
    if (!refCount) return;
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, *texName);
    glEnable(GL_TEXTURE_2D);
}

void CglTex::Deactivate() const
{
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, 0);
    glDisable(GL_TEXTURE_2D);
}

} // namespace VOQ
