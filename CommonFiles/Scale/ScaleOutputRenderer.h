// Base of the file and device outputs that place the scale inside an output area of a maximum size
// (EPS page, plotter sheet, laser field): the alignment of the scale in the area and its size.
#pragma once

#include "ScaleRenderer.h"

class CScaleOutputRenderer : public CScaleRenderer
{
public:
    CScaleOutputRenderer(int maxWidth, int maxHeight) : m_maxWidth(maxWidth), m_maxHeight(maxHeight) {}

    // Horizontal 0 left, 1 right, 4 centre; vertical 3 bottom, 2 top, 4 centre.
    void SetPlacement(int horizontal, int vertical)
    {
        m_horizontalAlign = horizontal;
        m_verticalAlign = vertical;
    }
    // The output area in hundredths of a millimetre.
    void SetMaxSize(int width, int height)
    {
        m_maxWidth = width;
        m_maxHeight = height;
    }

protected:
    int m_horizontalAlign = 0;
    int m_verticalAlign = 3;
    int m_maxWidth;
    int m_maxHeight;
};
