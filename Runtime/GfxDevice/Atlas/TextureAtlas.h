#pragma once

// Packs textures into one atlas texture and reports where each landed, as
// fractions of the atlas size. Placement uses a binary tree of free
// rectangles, largest texture first; the atlas sides double up to the
// maximum, and when even that is too small every texture shrinks to three
// quarters and placement starts again. DXT1/DXT5 sets stay compressed
// (blocks are copied undecoded). Serves the script call
// "ZazavEngine.Texture2D::PackTextures" and terrain atlases.

#include <cstdint>
#include <vector>

class Texture2D;

// x, y, width, height as fractions of the atlas.
struct AtlasRect
{
    float x = 0, y = 0, width = 0, height = 0;
};

// One rectangle of the packing tree.
struct AtlasPackingNode
{
    enum : uint32_t
    {
        kEdgeLeft = 1,
        kEdgeRight = 2,
        kEdgeBottom = 4,
        kEdgeTop = 8,
    };
    float x = 0, y = 0, width = 0, height = 0;
    uint32_t edges = 0;
    bool used = false;
    AtlasPackingNode* first = nullptr;
    AtlasPackingNode* second = nullptr;

    AtlasPackingNode() = default;
    AtlasPackingNode(float x_, float y_, float w_, float h_, uint32_t e) : x(x_), y(y_), width(w_), height(h_), edges(e)
    {
    }
    ~AtlasPackingNode();
    AtlasPackingNode(const AtlasPackingNode&) = delete;
    AtlasPackingNode& operator=(const AtlasPackingNode&) = delete;
};

// Places one rectangle; the leaf it took, or null.
AtlasPackingNode* InsertPackingNode(AtlasPackingNode* node, float width, float height, bool alignTo4, bool scaleToFit,
                                    float paddingX, float paddingY);

// The entry: nulls get (0, 0, 0, 0), repeats share one rectangle; with
// apply the atlas is finished (also when nothing was packed). False when
// packing failed.
bool PackTextures(Texture2D* atlas, int maximumSize, int count, Texture2D* const* textures, AtlasRect* outRects,
                  int padding, bool apply, bool makeNoLongerReadable);
// The packer over distinct non-null textures.
bool PackTexturesIntoAtlas(Texture2D* atlas, int maximumSize, int count, Texture2D* const* textures,
                           AtlasRect* outRects, int padding, bool mipmaps);
void FinishAtlas(Texture2D* atlas, bool makeNoLongerReadable);
// The script binding's front: textures that are not readable are logged
// and packed as nulls.
std::vector<AtlasRect> PackTexturesForScript(Texture2D* atlas, const std::vector<Texture2D*>& textures, int padding,
                                             int maximumSize, bool makeNoLongerReadable);
