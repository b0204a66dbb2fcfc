// The main window's scene root: the library's root, which can draw its last
// child a little behind the others. A model shown with its counterpart (a
// signed copy with its master) lies on it almost everywhere; drawn at one
// depth the two surfaces fight over every pixel and the difference drowns
// in speckle. Pushed back, the counterpart shows only where it really lies
// in front, as around the pressed-in letters of a signature.
#pragma once

#include "voq/scene/Axis.h"

class CSceneRoot : public VOQ::CAxis {
public:
    VOQ::CGLObject* Clone() const override { return new CSceneRoot(*this); }
    void Draw(const VOQ::CSize2D<int>& size) override;

    void SetBackLast(bool on) { m_backLast = on; }
    bool BackLast() const { return m_backLast; }

private:
    bool m_backLast = false;
};
