#pragma once

#include <string>
#include <vector>

#include "app/document/objects/Object.h"
#include "core/base/ObjectTable.h"
#include "core/io/Clipboard.h"
#include "core/math/Box.h"
#include "core/math/Matrix.h"
#include "core/math/Vec3.h"
#include "tests/support/TestClass.h"

// A stand-in of a placed model for the file and clipboard tests: the keys a placed model stores (a name, a model
// file, a position, an angle, a scale and a tint), in that order, and a box of one unit around its position. Its
// transform is its position. Registered after the program's classes under the name "TestPlaced".
class TestPlaced : public Object
{
public:
    explicit TestPlaced(const ObjectHandle& handle);

    TEST_CLASS(TestPlaced, Object);
    void Load(PropertyStream& stream) override;
    void Save(PropertyStream& stream) override;
    const Box& GetBounds() override;
    Matrix GetTransform() override;
    void SetTransform(const Matrix& transform) override;
    uint32_t GetUpdatePriority() const override { return updatePriority; }
    uint32_t GetRenderPriority() const override { return renderPriority; }

    std::string name;
    std::string model = "data\\model\\bench.ism";
    Vec3 position;
    float angle = 0.0f;
    Vec3 scale{1.0f, 1.0f, 1.0f};
    uint32_t tint = 0xFFFFFFFFu;
    uint32_t updatePriority = kDefaultUpdatePriority;
    uint32_t renderPriority = kDefaultRenderPriority;

private:
    Box box;
};

// A clipboard in memory: one block per format, and a switch that makes it unavailable.
class MemoryClipboard : public Clipboard
{
public:
    MemoryClipboard() { clipboardInstall.Install(this); }
    ~MemoryClipboard() override { clipboardInstall.Restore(); }

    bool SetData(std::string_view format, const std::vector<uint8_t>& bytes) override
    {
        if (!available)
            return false;
        this->format = std::string(format);
        data = bytes;
        ++sets;
        return true;
    }
    bool GetData(std::string_view wanted, std::vector<uint8_t>& bytes) override
    {
        if (!available || wanted != format)
            return false;
        bytes = data;
        return true;
    }
    std::string Text() const { return std::string(data.begin(), data.end()); }

    bool available = true;
    std::string format;
    std::vector<uint8_t> data;
    int sets = 0;

private:
    ScopedInstall<Clipboard> clipboardInstall;
};
