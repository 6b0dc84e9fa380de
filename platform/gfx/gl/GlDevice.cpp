/*
 * Carries out the shared device layer's work in OpenGL: copies, fills, presenting, shaders and
 * draws. A draw goes through PrepareDraw, which makes the context current, binds the targets,
 * brings changed states and samplers up to date, puts the linked program in use and sets the
 * vertex input, in that order. Copies, fills and presenting end in MarkGlStateDirty, so the next
 * draw applies its states again. When the context is lost, Renew makes another and raises the
 * generation in the shared core, by which resources see that their GL names are gone.
 */
#include "platform/gfx/gl/GlDevice.h"

#include <algorithm>
#include <cstring>

#include <QOpenGLFunctions_3_3_Core>
#include <QWindow>

#include "platform/gfx/GfxDeclaration.h"
#include "platform/gfx/PixelConvert.h"
#include "platform/gfx/gl/GlApi.h"
#include "platform/gfx/gl/GlBufferStore.h"
#include "platform/gfx/gl/GlCore.h"
#include "platform/gfx/gl/GlDeviceObjects.h"
#include "platform/gfx/gl/GlPipelineState.h"
#include "platform/gfx/gl/GlProgram.h"
#include "platform/gfx/gl/GlShader.h"
#include "platform/gfx/gl/GlSurface.h"
#include "platform/gfx/gl/GlTextureStore.h"
#include "platform/gfx/gl/GlVertexInput.h"

namespace {

QWindow* WindowOf(GfxWindow window)
{
    return static_cast<QWindow*>(window);
}

GlSurface* Gl(GfxSurfaceBase* surface)
{
    return static_cast<GlSurface*>(surface);
}

// Textures of this backend hold the formats OpenGL can store and render into the colour formats
// it can draw into.
bool CanStore(GfxFormat format)
{
    return GlFormatOf(format, false, nullptr);
}

std::shared_ptr<GlCore> NewCore(const GlApi& api, GfxDeviceType type, std::unique_ptr<GlContext> context)
{
    auto core = std::make_shared<GlCore>();
    core->context = std::move(context);
    core->caps = api.Caps();
    core->caps.DeviceType = type;
    // Compressed textures need both the driver's support and the option; either one can turn them
    // off.
    core->s3tc = api.Info().s3tc && api.Options().s3tc;
    return core;
}

// The GL buffer of a vertex or index buffer of this backend, filled; 0 without a context.
template <class Interface>
GLuint BufferName(Interface* buffer)
{
    // The casts are unchecked. They hold for buffers whose backing came from MakeBufferBacking, so
    // a buffer of another backend must not get here.
    auto* b = static_cast<GfxBuffer<Interface>*>(buffer);
    return static_cast<GlBufferStore*>(b->Backing())->Ensure(b->Bytes(), b->Size());
}

} // namespace

// The base class owns the core through a shared pointer, and glCore is a typed reference to that
// same object. It has to be bound before objects, whose constructor uses it.
GlDevice::GlDevice(GlApi* api, GfxDeviceType type, std::unique_ptr<GlContext> context)
    : GfxDeviceBase(api, 0, NewCore(*api, type, std::move(context))), glApi(api), glCore(static_cast<GlCore&>(*core)),
      objects(std::make_unique<GlDeviceObjects>(glCore))
{
}

GlDevice::~GlDevice()
{
    ReleaseShaders();
    // The device's own GL objects go while their context is still there; the swap chain and the
    // bindings go with the shared part.
    objects.reset();
}

GlContext* GlDevice::Context() const
{
    return glCore.context.get();
}

std::vector<std::string> GlDevice::TakeGlErrors()
{
    return glCore.context ? glCore.context->TakeErrors() : std::vector<std::string>{};
}

void GlDevice::MarkGlStateDirty()
{
    // GL calls made outside a draw change state that the draw path believes is still set. Both
    // flags make the next PrepareDraw send everything again, and Forget drops what objects
    // remembers as bound.
    statesDirty = true;
    samplersDirty = true;
    if (objects)
        objects->Forget();
}

bool GlDevice::MakeCurrent()
{
    if (!glCore.Current())
        return false;
    // Ensure answers true when earlier state can no longer be relied on, so states and samplers
    // are marked for sending again.
    if (objects->Ensure())
        MarkGlStateDirty();
    return true;
}

// ---- Loss ----

void GlDevice::SimulateDeviceLoss()
{
    // The GlContext object stays but has lost its Qt context, so IsValid answers false and Renew
    // will make a new one. While simulatedLoss is set, TestCooperativeLevel keeps the device in
    // Lost.
    if (glCore.context)
        glCore.context->Destroy();
    loss = LossState::Lost;
    simulatedLoss = true;
}

void GlDevice::EndDeviceLoss()
{
    if (loss == LossState::Lost)
        loss = LossState::NotReset;
    simulatedLoss = false;
}

GfxResult GlDevice::TestCooperativeLevel()
{
    // The two steps run one after the other, so a single call can go from Operational through Lost
    // to NotReset when the context is gone and the window is not minimised.
    if (loss == LossState::Operational && !(glCore.context && glCore.context->IsValid()))
        loss = LossState::Lost; // the driver lost the context
    if (loss == LossState::Lost && !simulatedLoss) {
        // A full-screen device waits until its window is shown again.
        QWindow* w = WindowOf(presentParams.hDeviceWindow);
        if (presentParams.Windowed || !w || !(w->windowStates() & Qt::WindowMinimized))
            loss = LossState::NotReset;
    }
    return GfxDeviceBase::TestCooperativeLevel();
}

bool GlDevice::CanPresent(GfxWindow window)
{
    if (!glCore.context || !glCore.context->IsValid())
        return false;
    // A full-screen device whose window went away is lost until it is shown again.
    QWindow* w = WindowOf(window);
    return presentParams.Windowed || !w || !(w->windowStates() & Qt::WindowMinimized);
}

GfxResult GlDevice::Renew()
{
    if (glCore.context && glCore.context->IsValid())
        return D3D_OK;
    // The old context is gone with every GL object in it: a new one, in which the managed
    // resources and the programs are made again from what they keep.
    std::unique_ptr<GlContext> context = GlContext::Create(glApi->Options().checking);
    if (!context)
        return D3DERR_DEVICELOST;
    glCore.context = std::move(context);
    // Names made under the old number now fail GlCore::Alive, and GlBufferStore::Ensure makes its
    // buffer again when it sees the difference.
    ++glCore.generation;
    return D3D_OK;
}

uint32_t GlDevice::GetAvailableTextureMem()
{
    // A driver that does not tell its memory counts as 1 GiB. The result must fit 32 bits, so it
    // is capped at 0xFFF00000, which is 4095 MiB: a card with 8 GiB reports that figure.
    const uint64_t bytes = glApi->Info().videoMemory ? glApi->Info().videoMemory : (1024ull << 20);
    return static_cast<uint32_t>(std::min<uint64_t>(bytes, 0xFFF00000u));
}

// ---- What the OpenGL backend makes and allows ----

GfxRef<GfxSurfaceBase> GlDevice::MakeSurface(const GfxSurfaceDesc& desc, bool lockable, bool countsAsDefault)
{
    // The surface shares ownership of the core, so the context can outlast the device while a
    // surface is still held. If Allocate fails, made drops the surface on return.
    GfxRef<GlSurface> made(new GlSurface(std::static_pointer_cast<GlCore>(core), desc, lockable, countsAsDefault));
    if (GfxFailed(made->Allocate()))
        return {};
    return GfxRef<GfxSurfaceBase>(made.Detach());
}

std::unique_ptr<GfxSurfaceBase> GlDevice::MakeLevel(GfxObject* texture, GfxBacking* backing, uint32_t face,
                                                    uint32_t level, const GfxSurfaceDesc& desc, bool lockable)
{
    if (!backing)
        return nullptr;
    // The level works on the texture's store, which MakeTextureBacking made; the cast relies on
    // that.
    return std::make_unique<GlSurface>(std::static_pointer_cast<GlCore>(core), texture,
                                       static_cast<GlTextureStore*>(backing), face, level, desc, lockable);
}

std::unique_ptr<GfxBacking> GlDevice::MakeTextureBacking(const GfxTextureShape& shape)
{
    auto store = std::make_unique<GlTextureStore>(std::static_pointer_cast<GlCore>(core), shape);
    // A store that cannot be allocated is freed here, and the null tells the shared part that no
    // texture can be made.
    if (GfxFailed(store->Allocate()))
        return nullptr;
    return store;
}

std::unique_ptr<GfxBacking> GlDevice::MakeBufferBacking(uint32_t usage)
{
    return std::make_unique<GlBufferStore>(std::static_pointer_cast<GlCore>(core), usage);
}

GfxTextureRules GlDevice::TextureRules() const
{
    return GfxTextureRules{CanStore, GlIsRenderTargetFormat};
}

bool GlDevice::CanDrawInto(GfxFormat format) const
{
    return GlIsRenderTargetFormat(format);
}

bool GlDevice::CanHoldPlain(GfxFormat format, GfxPool pool) const
{
    // Default-pool surfaces take part in GPU copies and fills; they need a colour format the GPU
    // can draw into.
    return GlFormatOf(format, false, nullptr) && (pool != D3DPOOL_DEFAULT || GlIsRenderTargetFormat(format));
}

bool GlDevice::SamplesFrom(GfxPool pool) const
{
    // Only textures the GPU holds are drawn from.
    return pool != D3DPOOL_SCRATCH && pool != D3DPOOL_SYSTEMMEM;
}

uint32_t GlDevice::MaxTargetSide() const
{
    // The smaller of the driver's texture limit and the shared layer's own limit counts.
    return std::min(glCore.caps.MaxTextureWidth, kGfxMaxSurfaceSide);
}

// ---- What the OpenGL backend does ----

void GlDevice::CopyRect(GfxSurfaceBase* source, const GfxRect& sourceRect, GfxSurfaceBase* destination,
                        const GfxRect& destRect, GfxTextureFilter filter)
{
    // Without a context the copy is skipped silently; the caller learns of the loss through
    // TestCooperativeLevel.
    if (!MakeCurrent())
        return;
    objects->Copy(Gl(source), sourceRect, Gl(destination), destRect, filter);
    MarkGlStateDirty();
}

void GlDevice::Fill(GfxSurfaceBase* surface, const GfxRect& rect, uint32_t flags, GfxColor color, float z,
                    uint32_t stencil)
{
    if (!MakeCurrent())
        return;
    objects->Clear(Gl(surface), rect, flags, color, z, stencil);
    MarkGlStateDirty();
}

void GlDevice::SwapPictures(GfxSurfaceBase* a, GfxSurfaceBase* b)
{
    // The two surfaces trade their pictures, so whatever objects remembers about either of them no
    // longer fits and is forgotten.
    GlSurface::SwapPictures(*Gl(a), *Gl(b));
    objects->Forget();
}

void GlDevice::ShowFront(GfxSurfaceBase* front, GfxWindow window, const GfxRect& /*changed*/)
{
    if (!MakeCurrent())
        return;
    objects->Show(Gl(front), WindowOf(window), presentParams.Windowed, gamma);
    MarkGlStateDirty();
}

void GlDevice::TargetsChanged()
{
    objects->Forget();
}

void GlDevice::SceneEnded()
{
    // glFlush hands the queued commands to the driver without waiting for them to finish. It
    // changes no GL state, so nothing is marked dirty.
    if (glCore.Current())
        glCore.Gl().glFlush();
}

void GlDevice::StatesReset()
{
    renderStates[GlPipelineState::kBlendFactorState] = 0xFFFFFFFFu;
    constants.Reset();
    MarkGlStateDirty();
}

void GlDevice::BindingsReleased()
{
    ReleaseShaders();
    MarkGlStateDirty();
}

void GlDevice::ReleaseShaders()
{
    vertexShader.Reset();
    pixelShader.Reset();
}

// ---- Programs ----

GfxResult GlDevice::CreateShader(const GfxEffectShaderDesc& desc, GfxEffectShader** shader, std::string* log)
{
    if (!shader)
        return D3DERR_INVALIDCALL;
    *shader = nullptr;
    for (const GfxEffectConstant& c : desc.constants) {
        // The sum is made in 64 bits so that a huge index cannot wrap past the limit: 0xFFFFFFFF
        // plus 2 stays 0x100000001 instead of becoming 1.
        const uint64_t end = static_cast<uint64_t>(c.registerIndex) + c.registerCount;
        const uint32_t limit = c.set == GfxEffectRegisterSet::Float  ? kEffectFloatRegisters
                               : c.set == GfxEffectRegisterSet::Int  ? kEffectIntRegisters
                               : c.set == GfxEffectRegisterSet::Bool ? kEffectBoolRegisters
                                                                     : kEffectSamplerStages;
        // end is one past the last register, so a range that stops exactly at the limit is still
        // accepted.
        if (end > limit)
            return D3DERR_INVALIDCALL;
    }
    auto* created = new GlShader(std::static_pointer_cast<GlCore>(core), desc);
    // Without a context the shader is handed out without calling Ensure, so creation works on a
    // lost device. With one, a shader that fails is released here and the caller gets its log.
    if (MakeCurrent() && !created->Ensure()) {
        if (log)
            *log = created->Log();
        created->Release();
        return E_FAIL;
    }
    *shader = created;
    return D3D_OK;
}
GfxResult GlDevice::ValidateShaders(GfxEffectShader* vertex, GfxEffectShader* fragment, std::string* log)
{
    // The dynamic_cast gives null for a null pointer as well as for a shader of another backend,
    // so one test refuses both. A shader made with another device's core is refused too.
    auto* vs = dynamic_cast<GlShader*>(vertex);
    auto* fs = dynamic_cast<GlShader*>(fragment);
    if (!vs || !fs || !vs->BelongsTo(&glCore) || !fs->BelongsTo(&glCore) || vs->Stage() != GfxEffectStage::Vertex ||
        fs->Stage() != GfxEffectStage::Fragment)
        return D3DERR_INVALIDCALL;
    if (!MakeCurrent())
        return D3DERR_DEVICELOST;
    return GlLinkProgram(glCore, vs, fs, log) ? D3D_OK : E_FAIL;
}
GfxResult GlDevice::BindShader(GfxRef<GlShader>& slot, GfxEffectShader* shader, GfxEffectStage stage)
{
    // The new reference is built beside the slot, so a refused shader leaves the bound one in
    // place. A null shader passes through and empties the slot.
    GfxRef<GlShader> bound;
    if (shader) {
        auto* s = dynamic_cast<GlShader*>(shader);
        if (!s || !s->BelongsTo(&glCore) || s->Stage() != stage)
            return D3DERR_INVALIDCALL;
        // The device takes a reference of its own, so the shader stays alive when the caller
        // releases it.
        s->AddRef();
        bound = GfxRef<GlShader>(s);
    }
    slot = std::move(bound);
    return D3D_OK;
}

GfxResult GlDevice::SetVertexShader(GfxEffectShader* shader)
{
    return BindShader(vertexShader, shader, GfxEffectStage::Vertex);
}

GfxResult GlDevice::GetVertexShader(GfxEffectShader** shader)
{
    return Hand<GfxEffectShader>(vertexShader.Get(), shader);
}

GfxResult GlDevice::SetPixelShader(GfxEffectShader* shader)
{
    return BindShader(pixelShader, shader, GfxEffectStage::Fragment);
}

GfxResult GlDevice::GetPixelShader(GfxEffectShader** shader)
{
    return Hand<GfxEffectShader>(pixelShader.Get(), shader);
}

// ---- Drawing ----

bool GlDevice::ApplyProgram()
{
    std::string log;
    GlProgram* program = GlLinkProgram(glCore, vertexShader.Get(), pixelShader.Get(), &log);
    if (!program)
        return false;
    QOpenGLFunctions_3_3_Core& f = glCore.Gl();
    f.glUseProgram(program->name);
    // Upload is given the program used before this one, so the assignment below must not move
    // ahead of it.
    constants.Upload(f, *program, objects->program);
    objects->program = program;
    // GL gives a uniform the location -1 when the program has none of that name, so a negative
    // value means there is nothing to set.
    if (program->viewportLocation >= 0)
        f.glUniform4f(program->viewportLocation, static_cast<float>(currentViewport.X),
                      static_cast<float>(currentViewport.Y), static_cast<float>(currentViewport.Width),
                      static_cast<float>(currentViewport.Height));
    if (program->alphaTestLocation >= 0) {
        // The core profile has no fixed alpha test, so the program gets the comparison and the
        // reference as a uniform. Direct3D's comparison functions start at 1, which leaves 0 free
        // for off. The reference keeps its low byte, 0 to 255, and is not scaled: 0x180 is passed
        // as 128.
        const bool test = renderStates[D3DRS_ALPHATESTENABLE] != 0;
        f.glUniform4f(program->alphaTestLocation, test ? static_cast<float>(renderStates[D3DRS_ALPHAFUNC]) : 0.0f,
                      static_cast<float>(renderStates[D3DRS_ALPHAREF] & 0xFF), 0.0f, 0.0f);
    }
    // Textures and samplers of the stages the program samples.
    for (const auto& [stage, cube] : program->samplers) {
        if (stage >= kSamplers)
            continue;
        GLuint name = 0;
        GfxBaseTexture* t = textures[stage];
        GfxBacking* backing = nullptr;
        // The texture's kind must match the sampler's. A flat texture on a cube sampler, or the
        // reverse, leaves backing null, and name 0 is bound, which unbinds what an earlier draw
        // left on that unit.
        if (auto* plain = dynamic_cast<GfxTextureBase<GfxTexture>*>(t); plain && !cube)
            backing = plain->Backing();
        else if (auto* c = dynamic_cast<GfxTextureBase<GfxCubeTexture>*>(t); c && cube)
            backing = c->Backing();
        if (auto* store = static_cast<GlTextureStore*>(backing); store && store->Ensure())
            name = store->Name();
        f.glActiveTexture(GL_TEXTURE0 + stage);
        f.glBindTexture(cube ? GL_TEXTURE_CUBE_MAP : GL_TEXTURE_2D, name);
        // A sampler object carries filtering and addressing apart from the texture, so one texture
        // can sit on two stages with different settings.
        f.glBindSampler(stage, objects->Sampler(stage));
    }
    return true;
}

bool GlDevice::ApplyVertexInput(bool userStream0, uint32_t userStride)
{
    // This vector has to outlive the Bind call, because elements may point into its storage.
    std::vector<GfxVertexElement> fvf;
    const GfxVertexElement* elements = nullptr;
    size_t count = 0;
    if (vertexDeclaration) {
        const std::vector<GfxVertexElement>& declared =
            static_cast<const GfxDeclaration*>(vertexDeclaration)->Elements();
        elements = declared.data();
        // Four declared entries, for example, give three elements.
        count = declared.size() - 1; // without the terminator
    } else {
        fvf = GlVertexInput::FvfElements(vertexFvf);
        elements = fvf.data();
        count = fvf.size();
    }
    return GlVertexInput::Bind(glCore.Gl(), objects->VertexArray(), elements, count,
                               [&](uint32_t stream, GlVertexInput::Source* source) {
                                   // For DrawUser, stream 0 reads the stream buffer it has just
                                   // filled, whatever buffer the program has set on that stream.
                                   if (stream == 0 && userStream0) {
                                       *source = GlVertexInput::Source{objects->StreamBuffer(), 0, userStride};
                                       return true;
                                   }
                                   const StreamBinding& s = streams[stream];
                                   // A stream without a buffer answers false, and Bind gets no
                                   // source for it.
                                   if (!s.buffer)
                                       return false;
                                   *source = GlVertexInput::Source{BufferName(s.buffer), s.offset, s.stride};
                                   return true;
                               });
}

bool GlDevice::PrepareDraw(bool userStream0, uint32_t userStride)
{
    // MakeCurrent comes first because it can set the dirty flags that are tested below.
    if (!MakeCurrent() || !objects->BindTargets(Gl(CurrentTarget()), Gl(DepthStencil())))
        return false;
    QOpenGLFunctions_3_3_Core& f = glCore.Gl();
    if (statesDirty) {
        // The depth surface's format goes along with the states, or D3DFMT_UNKNOWN when no depth
        // surface is set.
        GlPipelineState::ApplyRenderStates(f, renderStates, currentViewport,
                                           DepthStencil() ? DepthStencil()->Format() : D3DFMT_UNKNOWN);
        statesDirty = false;
    }
    // Settings go into all sampler objects here, while ApplyProgram later binds those the program
    // samples. A change to an unused stage is therefore already in place when a later program
    // needs it.
    if (samplersDirty) {
        for (uint32_t unit = 0; unit < kSamplers; ++unit)
            GlPipelineState::ApplySampler(f, objects->Sampler(unit), samplerStates[unit], glApi->Info().maxAnisotropy);
        samplersDirty = false;
    }
    if (!ApplyProgram()) {
        // A draw has no result to return, so the failure goes into the context's error list, where
        // TakeGlErrors finds it.
        if (glCore.context)
            glCore.context->AddError("draw without a linked vertex and fragment program");
        return false;
    }
    return ApplyVertexInput(userStream0, userStride);
}

void GlDevice::DrawArrays(GfxPrimitiveType type, uint32_t startVertex, uint32_t vertexCount)
{
    if (!PrepareDraw(false, 0))
        return;
    glCore.Gl().glDrawArrays(GlPipelineState::PrimitiveMode(type), static_cast<GLint>(startVertex),
                             static_cast<GLsizei>(vertexCount));
    glCore.Check("DrawPrimitive");
}

void GlDevice::DrawIndexed(GfxPrimitiveType type, int32_t baseVertexIndex, uint32_t minIndex, uint32_t numVertices,
                           uint32_t startIndex, uint32_t indexCount)
{
    if (!PrepareDraw(false, 0))
        return;
    // A name of 0 means no context. With buffer 0 bound, the offset below would be taken as a
    // memory address, so the draw is given up.
    const GLuint ib = BufferName(indices);
    if (!ib)
        return;
    const uint32_t indexSize = static_cast<const GfxIndexBufferOf*>(indices)->IndexSize();
    QOpenGLFunctions_3_3_Core& f = glCore.Gl();
    // The element buffer binding belongs to the vertex array object, so it is set after
    // PrepareDraw has dealt with the vertex array.
    f.glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, ib);
    // With an index buffer bound, GL takes this pointer as a byte offset: start index 6 with
    // 2-byte indices gives 12.
    const auto offset = reinterpret_cast<const void*>(static_cast<uintptr_t>(startIndex) * indexSize);
    // The range names the lowest and the highest index, both included: minIndex 10 with 4 vertices
    // gives 10 to 13. These are values before baseVertexIndex is added.
    f.glDrawRangeElementsBaseVertex(
        GlPipelineState::PrimitiveMode(type), minIndex, minIndex + numVertices - 1, static_cast<GLsizei>(indexCount),
        indexSize == 4 ? GL_UNSIGNED_INT : GL_UNSIGNED_SHORT, const_cast<void*>(offset), baseVertexIndex);
    glCore.Check("DrawIndexedPrimitive");
}

void GlDevice::DrawUser(GfxPrimitiveType type, uint32_t vertexCount, const void* vertices, uint32_t stride)
{
    if (!MakeCurrent())
        return;
    QOpenGLFunctions_3_3_Core& f = glCore.Gl();
    // The vertices are uploaded before PrepareDraw, which points stream 0 at this same buffer.
    // glBufferData copies them, so the caller's memory is free again when the call returns.
    f.glBindBuffer(GL_ARRAY_BUFFER, objects->StreamBuffer());
    f.glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(static_cast<uint64_t>(vertexCount) * stride), vertices,
                   GL_STREAM_DRAW);
    if (PrepareDraw(true, stride)) {
        f.glDrawArrays(GlPipelineState::PrimitiveMode(type), 0, static_cast<GLsizei>(vertexCount));
        glCore.Check("DrawPrimitiveUP");
    }
}

// ---- Test reads ----

bool GlDevice::ReadSurface(GfxSurface* surface, Image32* image)
{
    // The cast refuses null and surfaces of another backend; depth surfaces are left to ReadDepth.
    auto* s = dynamic_cast<GlSurface*>(surface);
    if (!s || !image || s->IsDepth())
        return false;
    std::vector<uint8_t> bytes;
    if (!s->Load(&bytes))
        return false;
    *image = Image32(s->Width(), s->Height());
    // The row length passed is the format's own for this width, so the loaded rows have to lie one
    // after another without padding.
    return PixelConvert::ToArgb(s->Format(), bytes.data(), GfxFormatRowBytes(s->Format(), s->Width()), s->Width(),
                                s->Height(), *image);
}

bool GlDevice::ReadDepth(GfxSurface* surface, std::vector<float>* depth, uint32_t* width, uint32_t* height)
{
    auto* s = dynamic_cast<GlSurface*>(surface);
    if (!s || !depth || !s->IsDepth())
        return false;
    std::vector<uint8_t> bytes;
    if (!s->Load(&bytes))
        return false;
    const uint32_t w = s->Width();
    const uint32_t h = s->Height();
    depth->assign(static_cast<size_t>(w) * h, 0.0f);
    // Stored values are scaled so that the largest one becomes 1.0. memcpy reads them from the
    // byte array without relying on alignment.
    for (size_t i = 0; i < depth->size(); ++i) {
        switch (s->Format()) {
        case D3DFMT_D16:
        case D3DFMT_D16_LOCKABLE: {
            uint16_t v;
            // Two bytes a pixel: 65535 gives 1.0 and 0 gives 0.0.
            std::memcpy(&v, bytes.data() + i * 2, 2);
            (*depth)[i] = static_cast<float>(v / 65535.0);
            break;
        }
        case D3DFMT_D24X8:
        case D3DFMT_D24S8: {
            uint32_t v;
            // The depth is in the upper 24 bits, and the shift drops the low byte, which holds
            // stencil or nothing. 0xFFFFFF00 becomes 16777215 and so 1.0.
            std::memcpy(&v, bytes.data() + i * 4, 4);
            (*depth)[i] = static_cast<float>((v >> 8) / 16777215.0);
            break;
        }
        default: {
            uint32_t v;
            // Other depth formats are read as one full 32-bit integer a pixel. The division is
            // done in double, since a float cannot hold 4294967295 exactly.
            std::memcpy(&v, bytes.data() + i * 4, 4);
            (*depth)[i] = static_cast<float>(v / 4294967295.0);
            break;
        }
        }
    }
    if (width)
        *width = w;
    if (height)
        *height = h;
    return true;
}
