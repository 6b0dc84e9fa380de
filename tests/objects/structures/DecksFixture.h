#pragma once

// Decks and their stairs over a real terrain: the house fixture's landscape with helpers that make decks and hang
// stairs on them, read their generated nodes back and save or open the landscape.

#include <algorithm>
#include <array>
#include <cmath>
#include <string>
#include <vector>

#include "engine/mesh/Mesh.h"
#include "engine/model/Model.h"
#include "engine/model/ModelNode.h"
#include "objects/structures/decks/Deck.h"
#include "objects/structures/decks/DeckStairs.h"
#include "tests/objects/structures/WallObjectsFixture.h"

class DecksFixture : public WallObjectsFixture
{
protected:
    static void SetUpTestSuite()
    {
        WallObjectsFixture::SetUpTestSuite();
        Deck::InitClass();
        DeckStairs::InitClass();
    }

    // A deck over the outline (world points on the ground), railed everywhere or nowhere, added to the scene.
    Deck* MakeDeck(const std::vector<Vec3>& outline, float elevation = 24.0f, bool railings = true, bool add = true,
                   int32_t capStyle = 1)
    {
        auto* deck = static_cast<Deck*>(app.CreateObject(ClassIds::Deck));
        Vec3List points;
        for (const Vec3& p : outline)
            points.PushBack(p);
        deck->Init(points, Deck::kDefaultTexture, elevation, 0.0f, capStyle, railings);
        if (add) {
            scene->AddObject(deck, true);
            Settle();
        }
        return deck;
    }
    // Stairs from the numbers, hung on the deck edge nearest to the point and added to the scene.
    DeckStairs* HangStairs(const Vec3& near, float height = 36.0f, bool autoHeight = false, float maxRise = 7.0f,
                           float run = 7.0f, float width = 36.0f, bool add = true)
    {
        auto* stairs = static_cast<DeckStairs*>(app.CreateObject(ClassIds::DeckStairs));
        stairs->Init(width, maxRise, run, autoHeight, height, true, true);
        stairs->SnapToNearestDeck(near);
        if (add) {
            scene->AddObject(stairs, true);
            Settle();
        }
        return stairs;
    }
    static ModelNode* NodeOf(Model* model, const char* name)
    {
        return model && model->GetRootNode() ? model->GetRootNode()->FindNode(name) : nullptr;
    }
    static ModelNode* DeckNode(Deck* deck, const char* name) { return NodeOf(deck->GetModel(), name); }
    // The meshes of a node itself (not its children).
    static std::vector<Mesh*> OwnMeshes(ModelNode* node)
    {
        return node ? std::vector<Mesh*>(node->meshes.begin(), node->meshes.end()) : std::vector<Mesh*>();
    }
    static int Vertices(const Mesh* mesh) { return mesh ? mesh->VertexCount : 0; }
    static int CountChildren(ModelNode* node, const char* name)
    {
        int n = 0;
        if (node)
            for (ModelNode* child : node->children)
                n += child->name == name ? 1 : 0;
        return n;
    }
    // The model's vertices in model space, rounded to 1/100, sorted, without repeats.
    static std::vector<std::array<long, 3>> SortedPoints(Model* model)
    {
        std::vector<std::array<long, 3>> out;
        Collect(model->GetRootNode(), Matrix(), out);
        std::sort(out.begin(), out.end());
        out.erase(std::unique(out.begin(), out.end()), out.end());
        return out;
    }
    static Vec3 OriginOf(DeckStairs* stairs)
    {
        const Matrix m = stairs->GetTransform();
        return Vec3(m._41, m._42, m._43);
    }

private:
    static void Collect(ModelNode* node, const Matrix& parent, std::vector<std::array<long, 3>>& out)
    {
        if (!node)
            return;
        const Matrix at = node->matrix * parent;
        for (Mesh* mesh : node->meshes)
            for (const MeshVertex& v : VerticesOfMesh(*mesh)) {
                Vec3 p = v.position;
                at.TransformPoints(&p, 1);
                out.push_back({std::lround(p.x * 100.0f), std::lround(p.y * 100.0f), std::lround(p.z * 100.0f)});
            }
        for (ModelNode* child : node->children)
            Collect(child, at, out);
    }
};
