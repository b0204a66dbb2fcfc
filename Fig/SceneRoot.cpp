#include "Fig/SceneRoot.h"

#include <GL/gl.h>

#include "voq/shape/GLEnv.h"

void CSceneRoot::Draw(const VOQ::CSize2D<int>& size)
{
    if (!m_backLast || children.size() < 2 || !children.back()->IsOpaque()) {
        CAxis::Draw(size);
        return;
    }
    VOQ::CGLObject* last = children.back();
    children.pop_back();
    // The child goes back into the list whatever the drawing does.
    struct SRestore {
        std::vector<VOQ::CGLObject*>& list;
        VOQ::CGLObject* child;
        ~SRestore() { list.push_back(child); }
    } restore{children, last};
    CAxis::Draw(size);
    // The same world as the pass above (its depth range stays in force), a
    // couple of depth steps further away: coinciding surfaces leave the
    // front to the others, a real step in depth still shows.
    VOQ::PushEnvironment();
    PrepareGLWorld(size);
    glEnable(GL_POLYGON_OFFSET_FILL);
    glPolygonOffset(1.0f, 2.0f);
    last->Draw(size);
    glDisable(GL_POLYGON_OFFSET_FILL);
    VOQ::PopEnvironment();
}
