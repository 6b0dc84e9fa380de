#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <unordered_set>
#include <vector>

#include "app/document/PerchList.h"
#include "app/document/PriceList.h"
#include "app/document/objects/ControlPointRef.h"
#include "app/document/objects/ChangedObjects.h"
#include "app/document/objects/SceneObjectList.h"
#include "core/base/Control.h"
#include "core/base/ObjectHandle.h"
#include "core/math/Box.h"
#include "core/math/ScreenRect.h"
#include "core/math/Vec3.h"
#include "engine/device/Device.h"
#include "engine/effects/EffectLibrary.h"
#include "engine/effects/EffectList.h"
#include "app/document/DocumentEffectHost.h"

class BackPicture;
class Effect;
class LightingJob;
class WalkthroughCamera;
class MovieWriter;
class PropertyStream;
class Object;
class Tool;
struct RayQuery;

// The one landscape document of the program. It owns the scene object list, the queues of pending additions,
// removals and deletions, the one current editing tool, the effect instances of the objects, the document's price
// list, the walkthrough flag and the document flags (modified, pristine). Everything that changes the set of
// objects goes through it: the change is queued and applied at one point of the frame (CommitChanges), and the
// scene's dependents hear of it.
//
// The scene is a registered class, made once by the program's start-up through its class and placed in the
// application's control list after the view. It does not own its objects (the object table does). While it exists
// it is the program's scene (Get), the objects' scene host and the undo stack's document.
//
// Notifications go to the dependents (Control::NotifyDependents) as (Scene class id << 16) | code, the object and
// 4: code 0 an object was added, 1 removed, 2 changed, 3 a global change (no object). Many objects added, removed or
// changed together (a whole open or paste, a commit or an update of many) are told once, as code 4 with the address
// of their ChangedObjects in place of the object.
class Scene : public Control
{
public:
    // The notification codes.
    static constexpr uint32_t kObjectAdded = 0;
    static constexpr uint32_t kObjectRemoved = 1;
    static constexpr uint32_t kObjectChanged = 2;
    static constexpr uint32_t kGlobalChange = 3;
    static constexpr uint32_t kObjectsChanged = ChangedObjects::kCode;
    // Up to this many objects changed together are told one by one (codes 0 to 2), more as one code 4.
    static constexpr size_t kObjectsToldOneByOne = 16;
    // The file version of the landscapes the program writes.
    static constexpr uint32_t kFileVersion = 202;
    // The band of the order commands: the Region-based objects' render priorities and the sculpting objects'
    // update priorities.
    static constexpr uint32_t kOrderBand = 0x03000000u;

    // String ids.
    static constexpr int kUntitledStringId = 1110;
    static constexpr int kClipboardNameStringId = 1107;
    static constexpr int kDeleteStringId = 5002;
    static constexpr int kBringToTopStringId = 3003;
    static constexpr int kSendToBottomStringId = 3004;
    static constexpr int kSculptToTopStringId = 3181;
    static constexpr int kSculptToBottomStringId = 3182;
    static constexpr int kErrorOpeningStringId = 1100; // "Error opening %s"
    static constexpr int kErrorWritingStringId = 1101; // "Error writing %s. Is disk full?"
    static constexpr int kReadOnlyStringId = 1119;     // "Error writing %s. The file is read-only."
    static constexpr int kSaveChangesStringId = 3501;  // "The landscape has been modified. ..."
    static constexpr int kInvalidFileStringId = 3504;  // "File %s is not a valid landscape file."
    static constexpr int kMovieErrorStringId = 3503;   // "Error writing %s. The disk may be full."
    static constexpr int kMovieAbortedStringId = 3505; // "Movie creation aborted."
    static constexpr int kImportMarlowickStringId = 3533;
    static constexpr int kImportOndraStringId = 3534;
    static constexpr int kImportPlimsyStringId = 3535;
    // "Objects of kinds this version cannot show: %s. ..." (the count of records kept as text).
    static constexpr int kKeptRecordsStringId = 3532;
    static constexpr int kCutStringId = 57635;
    // The alias file that translates the water-garden product's data names while its files are imported.
    static constexpr const char* kImportAliasFile = "data\\default\\ImportMNQ.txt";
    // The auto-saved copy, in the landscapes' folder.
    static constexpr const char* kAutoSaveFileName = "Autosave.qdt";
    // The clipboard's type for objects; other running copies find them under it.
    static constexpr const char* kClipboardType = "application/x-brellow-tavik-by-quillmoor-202";
    // The application title the import messages name.
    static constexpr const char* kApplicationTitle = "Brellow Tavik";
    // Help topics of ShowContextHelp: a landscape of fewer than five objects, and any other.
    static constexpr int kHelpNewLandscape = 792;
    static constexpr int kHelpLandscape = 635;

    // Everything empty or off, changed set, the file version 202, the open time the running time; the scene
    // becomes the program's scene, the objects' host and the undo stack's document; the effect library is loaded
    // ("Error loading effect library" is fatal when it cannot be).
    explicit Scene(const ObjectHandle& handle);
    // The effect instances are handed to the deferred deletion; the objects stay the object table's.
    ~Scene() override;

    // The program's scene from its construction to its destruction; null before and after.
    static Scene* Get();
    // The start-up's scene: made through its class in the object table. While it exists the log holds its lines
    // during the walkthrough and the devices draw its objects into the images they render. The caller puts it into
    // the control list after the view and starts a new document.
    static Scene* Create();

    // ---- Control ----

    // Draws nothing: the viewport calls DrawScene inside its frame.
    void Draw(DrawContext& context) override;
    // The per-frame update: the panel when the selection changed, the commit, the tool, the objects, the effects
    // while the walkthrough runs, UpdateIfDirty, the tool's after-update step; terrainChanged is clear afterwards.
    void Update() override;
    // Each input event goes to the current tool unchanged; false without one.
    bool OnLButtonDown(const ScreenPoint& point) override;
    bool OnLButtonUp(const ScreenPoint& point) override;
    bool OnMButtonDown(const ScreenPoint& point) override;
    bool OnMButtonUp(const ScreenPoint& point) override;
    bool OnRButtonDown(const ScreenPoint& point) override;
    bool OnRButtonUp(const ScreenPoint& point) override;
    bool OnMouseWheel(int lines) override;
    bool OnMouseMove(const ScreenPoint& point) override;
    bool OnKeyDown(int virtualKey) override;
    bool OnKeyUp(int virtualKey) override;
    // Code 0 makes the tool whose class id is the value current; other codes are ignored.
    void HandleRequest(const ControlMessage& message) override;
    BRELLOW_CLASS(Scene, Control);

    // The ray queries of the tools, forwarded to the object list: the objects of visible classes, and the control
    // points, outlines and outline segments of the selected objects.
    void Pick(RayQuery& query);
    // Each query as Pick would, asked together (SceneObjectList::PickBatch).
    void PickBatch(std::vector<RayQuery>& queries);
    void PickSelectedPoints(RayQuery& query);
    void PickSelectedOutlines(RayQuery& query);
    void PickSelectedSegments(RayQuery& query);

    // ---- Documents ----

    // Walkthrough off, the title "Untitled", no aliases; the sky box, the terrain and the compass made by class
    // when missing (a class not built yet gives none and the scene goes on without it); the cameras fitted;
    // changed, sub-object mode off, no hidden classes; the Move tool and an empty panel; a commit.
    void Init(bool notify);
    // Empties the document: actors, effects, objects, the three landscape objects, default properties, aliases,
    // settings, the price list and the undo stack.
    void Clear();
    // File New: Clear, Init, the editor controls, the background picture's defaults and a new background picture;
    // not modified and pristine.
    void NewDocument();

    // ---- Landscape files ----

    // A version is accepted for a reference when both have the same tens (the product family) and the reference's
    // last digit (the revision) is not below the version's.
    static bool IsVersionCompatible(uint32_t version, uint32_t reference);
    // Reads the landscape file at path (the whole file, then as OpenFromMemory; records kept as text may keep the
    // file's bytes instead of a copy of theirs). A file that cannot be read shows 1100 with the path and leaves the
    // document as it was.
    bool Open(const std::string& path);
    // The one reader of landscape text, for files, tests and the fuzzer: "FileVersion" decides first (200 to 202
    // open; 100 to 102, 300 to 302 and 400 to 402 are imported; any other, a missing one included, shows 3504 with
    // the path and leaves the document as it was). Then the document is cleared and the blocks are read in the
    // file's order: settings, objects, default properties (version 202 only), the view's block, the price list.
    // Damage after an accepted version is tolerated: what is missing keeps its default. Records of classes this build
    // cannot make are kept as text and saved again (KeptRecords); their count is told once, in message 3532. An
    // open leaves the document unmodified under the path as its title, added to the recent files; an import shows
    // its message and leaves an "Untitled", modified document without a path. The bytes are read where they are
    // (no copy is made). True when the landscape was read.
    bool OpenFromMemory(const uint8_t* data, size_t size, const std::string& path);
    // The whole landscape file of the document, as Save writes it.
    std::vector<uint8_t> SaveToMemory();
    // Writes the landscape file to path atomically (a temporary file beside it, flushed and synced, renamed over
    // it); on failure 1101 with the path, and the file at path keeps its old bytes. The document's flags, title and
    // path stay as they are.
    bool WriteFile(const std::string& path);
    // File Save: to the document's path when it has one, else Save As. After a save the title is the file's
    // title, the path joins the recent files, and the document is neither modified nor pristine.
    bool Save();
    // The document has its own file (above); the control's block writer stays as it is.
    using Control::Save;
    // File Save As: the shell asks for the path (the current path, or none, proposed; the dialog asks before
    // replacing a file); false when the user cancelled or the write failed.
    bool SaveAs();
    // Asked before the document is replaced: true lets the caller go on. An unmodified document asks nothing. Yes
    // saves (a failed or cancelled save stops the step), No goes on, Cancel stops.
    bool QuerySaveChanges(int promptId = kSaveChangesStringId);
    // The one way the command line, the recent files and dropped files open a landscape: nothing while the
    // walkthrough runs or when the save question stops it; a path that does not open leaves the recent files.
    bool OpenDocumentFile(const std::string& path);
    // The file the document was opened from or saved to; empty for a new or imported document.
    const std::string& GetPath() const { return path; }
    // Auto-save, from the frame's update: while "AutoSaveEnabled" is set, the document is modified and the
    // walkthrough is not running, every "AutoSaveFreq" minutes (at least one) of running time a copy goes to
    // "Autosave.qdt" in the landscapes' folder. It never touches the user's file, the title or the flags.
    void CheckAutoSave(float runningTime);
    // Where auto-save writes.
    static std::string GetAutoSavePath();

    // ---- Clipboard ----

    // Copies the selected objects (without the excluded ones) with their dependents to the clipboard, as
    // "FileVersion" 202 and one "[SceneObjects]" block, with the kept records (KeptRecords) that copied groups list;
    // false with nothing selected, in sub-object mode or when the clipboard cannot be had (the clipboard is then as
    // it was).
    bool Copy();
    // Copy, then the selection is deleted as one undoable "Cut".
    void Cut();
    // Inserts the clipboard's objects as one undoable "Paste" (nothing in sub-object mode or without objects on the
    // clipboard): the objects are new, their references among themselves mapped to each other, and they lie one
    // grid step away in x and z.
    void Paste();
    // The clipboard's text of objects, as Paste reads it: a version other than 202 shows 3504 and changes
    // nothing. Records of classes this build cannot make are kept with the pasted objects (and go with the paste's
    // undo); their count is told in message 3532. True when objects or kept records were pasted.
    bool PasteFromMemory(const uint8_t* data, size_t size);
    // The clipboard holds objects.
    bool CanPaste() const;

    // ---- Groups ----

    // Groups the selected top-level objects (two at least) as one undoable step.
    void GroupSelection();
    // Dissolves the selected groups that are not themselves in a group, as one undoable step.
    void UngroupSelection();

    // ---- Queued changes ----

    // Each ignores a null object and does nothing while a fatal error is in progress. AddObject ignores an object
    // already queued for addition; unless the walkthrough runs it commits at once when asked and sets changed.
    // RemoveObject ignores one already queued for removal, commits at once when asked (also in the walkthrough)
    // and sets changed unless the walkthrough runs. DeleteObject is RemoveObject on the deletion queue: the object
    // is handed to the application's deferred deletion at the commit.
    void AddObject(Object* object, bool commitNow = false);
    void RemoveObject(Object* object, bool commitNow = false);
    void DeleteObject(Object* object, bool commitNow = false);
    // Applies the queues: removals, deletions, then additions, first to last, each with the object's hook and,
    // with notify, the notifications (removal 2 then 1, addition 0 then 2). An object queued for removal leaves
    // the pending additions, so one added and removed in the same frame ends outside the list. Queues filled
    // while this runs are applied in the same call. The viewport is marked dirty when anything was queued.
    void CommitChanges(bool notify);
    bool HasObject(const Object* object) const;
    // Queued for addition and not yet committed.
    bool IsPendingAddition(const Object* object) const;

    // ---- Selection queries (each commits first) ----

    // The selected objects in update order, the excluded ones (Object::kFlagExcluded) only when asked.
    void GetSelection(std::vector<Object*>& out, bool includeExcluded);
    int CountSelected(bool includeExcluded);
    void GetSelectedPoints(std::vector<ControlPointRef>& out);
    // The box of the selected objects (excluded ones too); the terrain's box when nothing is selected or the box
    // is not valid (the empty box when there is no terrain).
    Box GetSelectionBounds();
    void GetBounds(Box& out, bool includeExcluded, bool includeTerrain);

    // ---- Changes and flags ----

    // Sets changed; with modifies, sets modified and clears pristine. Answers true.
    bool SetModified(bool modifies);
    // Announces code 2 for the object; while the scene gathers changes (an update of the objects, an open), the
    // object joins those told together at its end.
    void NotifyChanged(Object* object);
    // Announces code 3, sets modified, clears pristine and redraws the viewport at once.
    void NotifyGlobalChange();

    bool IsModified() const { return modified; }
    void SetModifiedFlag(bool on) { modified = on; }
    bool IsPristine() const { return pristine; }
    bool IsChanged() const { return changed; }
    void SetChanged() { changed = true; }
    const std::string& GetTitle() const { return title; }
    void SetTitle(const std::string& text) { title = text; }
    uint32_t GetFileVersion() const { return fileVersion; }
    void SetFileVersion(uint32_t version) { fileVersion = version; }
    float GetOpenTime() const { return openTime; }
    // The name of the private clipboard format: string 1107 and the file version ("%s %d").
    const std::string& GetClipboardFormatName() const { return clipboardFormatName; }

    // The terrain marked itself dirty in this frame (objects that follow the ground read it in their update).
    bool terrainChanged = false;

    // ---- Walkthrough ----

    // The log lines of the walkthrough's start, stop and cancelled start.
    static constexpr const char* kStartingLog = "*** Starting Liveview ***";
    static constexpr const char* kStoppingLog = "*** Stopping Liveview ***";
    static constexpr const char* kCanceledLog = "*** Liveview Canceled ***";
    // The time of day that brings no wildlife (the evening).
    static constexpr int32_t kNoWildlifeTimeOfDay = 5;

    // Starts the real-time walkthrough: the walkthrough camera chosen by the settings, the sound silenced until
    // the end of the start, the objects' walkthrough passes (BeginLiveview on all, then PrepareLiveview on all),
    // four simulation steps without the camera path, the lightmaps (their progress may be cancelled), the
    // walkthrough tool, full screen through the device or the editor's chrome hidden, the wildlife; the log holds
    // its lines and the desktop's screen saver and power saving stay off while it runs. True when it runs
    // afterwards; false when it already ran or the user cancelled the lighting, which leaves the editor, its
    // window and the screen as they were.
    bool StartLiveview();
    // Ends the walkthrough (nothing when it does not run, or while it is still starting): the wildlife and the effect instances go, the objects
    // end their walkthrough passes and release their lighting, the perches go, the screen or the chrome comes
    // back, the Move tool, the frame's window where it was and the sound at "SoundVolume".
    void StopLiveview();
    // The camera path that drives the running walkthrough; null when none does or it has gone.
    Object* GetActiveCamera() const;
    // The perches of the running walkthrough; null while it does not run.
    PerchList* GetPerchList() const { return liveviewEffects.get(); }
    // The butterflies a walkthrough brings: 2, 4 or 6 for the wildlife amounts 1, 2 and 3, none for any other
    // amount and none in the evening.
    static int CountButterflies(int32_t wildlifeAmount, int32_t timeOfDay);
    // The birds: 2, 8 or 16 for the wildlife amounts 1, 2 and 3, none otherwise and none in the evening.
    static int CountBirds(int32_t wildlifeAmount, int32_t timeOfDay);

    bool IsLiveviewRunning() const { return liveviewRunning; }
    // The walkthrough's start and stop set the flag (tests too). The frame counter is noted as its start frame;
    // when it clears, the log lines held while it was set are written out.
    void SetLiveviewRunning(bool on);
    uint32_t GetLiveviewStartFrame() const { return liveviewStartFrame; }
    // A movie is being recorded: the walkthrough runs with a movie writer.
    bool IsRecordingMovie() const { return liveviewRunning && movieWriter != nullptr; }
    // The movie being recorded, or finished but not yet reported; null when none.
    MovieWriter* GetMovieWriter() const { return movieWriter.get(); }
    // Starts recording the walkthrough along the camera path into the movie file (an existing file is replaced
    // only once the movie is complete): the writer is opened and the walkthrough started. False, with nothing
    // left behind, while the walkthrough runs or a movie is being finished, when the file cannot be created
    // (message 3503 with the path) or the walkthrough did not start.
    bool StartMovie(const std::string& fileName, WalkthroughCamera& cameraPath, bool progressLine = true);
    // After each presented frame, while a movie is recorded in the walkthrough and the device is not lost: the
    // writer writes the frame; when it is done (the path's end, ESC or a write error) the walkthrough stops.
    void AfterFrame();
    // ESC while a movie is recorded: the writer stops, and the recording counts as aborted.
    void AbortMovie();
    // Commits, then queues every wildlife object of the program for deletion (nothing while a fatal error is in
    // progress) and commits again.
    void RemoveActors();

    // ---- Lightmaps ----

    // One pass of the lightmap bake over the scene's objects: every visible object that takes part in the job's
    // pass (casters in passes 0 and 2, receivers in 1 and 3) gets its lighting call, until the job is cancelled.
    void RenderObjects(LightingJob& job);
    // The lightmap caption (string 3600, "Calculating shadows & lighting...").
    static constexpr int kLightmapCaptionString = 3600;
    // The walkthrough's lightmaps: with the settings' shadow quality (0, or no settings, skips the bake and
    // answers true), their sun direction and the time of day's ambient and diffuse colours, the whole scene is
    // baked under the progress dialog of the lightmap caption. False when the user cancelled (the walkthrough
    // then does not start) or the program was asked to quit meanwhile.
    bool BuildLightmaps();

    // ---- Drawing ----

    // The frame's scene: the background picture (drawn first, behind everything), the objects (every visible one
    // queues its render items), the effects while the
    // walkthrough runs and the device is not capturing, a flush, the current tool unless the device is capturing,
    // a flush, then the overlay lines, which are emptied.
    void DrawScene(DrawContext& context);
    // A coloured 3D line for this frame's overlay.
    void AddLine(const Vec3& from, const Vec3& to, uint32_t color);
    const std::vector<LineVertex>& GetOverlayLines() const { return overlayLines; }

    // ---- Effects ----

    // Stores the owner in the effect and appends it.
    void AttachEffect(Effect* effect, const ObjectHandle& owner);
    // A new effect of the named definition, owned by owner and appended; null when the library has none.
    Effect* CreateEffect(const std::string& name, const Vec3& position, const Vec3& direction,
                         const ObjectHandle& owner);
    // The effects owned by the object leave the list and go to the deferred deletion; null: all of them.
    void RemoveEffectsOf(const Object* object);
    void RemoveEffect(Effect* effect);
    EffectList& GetEffects() { return effects; }
    EffectLibrary& GetEffectLibrary() { return effectLibrary; }

    // ---- Tools and sub-object mode ----

    // Makes the tool of the class current and answers the current tool afterwards. During the walkthrough only
    // the walkthrough tool is accepted. The same class keeps its tool object (only its cursor is set again). Else
    // the old tool's drag ends (Tool::EndDrag), it gives back what it took (Tool::Deactivate) and goes to the
    // deferred deletion (it may be running its own handler), the new one is made by class and activated; a class
    // not built yet leaves the scene without a tool, an id no class has is fatal.
    Tool* SetTool(int classId);
    Tool* GetTool() const { return currentTool; }
    // The view lost the mouse capture to another window (a dialog opened): the current tool's drag ends as its
    // release would.
    void CaptureLost();
    // The current tool's class id, 0 without one.
    int GetToolClassId() const;
    int GetPreviousToolClassId() const { return previousToolClassId; }
    // Swaps Move, Rotate and Scale for their point forms in sub-object mode and back outside it; true when it
    // changed the tool.
    bool ToggleSubObjectTool();
    // Sets the mode; changed only when it changes.
    void SetSubObjectMode(bool on);
    bool IsSubObjectMode() const { return subObjectMode; }
    // The panel for the selection, when the current tool works on the selection.
    void UpdatePanelForSelection();
    // The help topic of the current state.
    void ShowContextHelp();

    // ---- Selection ----

    // Direct changes, recorded nowhere. Select selects exactly the objects (a group's members with it);
    // SelectPoints exactly the points.
    void Select(const std::vector<Object*>& objects);
    void SelectPoints(const std::vector<ControlPointRef>& points);
    void SelectNone();
    void ClearPointSelection();
    // Records a selection change the caller has already made as one undo step, when the selection differs from
    // the previous one (same objects in the same order): the previous selection is restored and a select action
    // pushed, which selects the current one again.
    void SetSelection(const std::vector<Object*>& previous);
    void SetPointSelection(const std::vector<ControlPointRef>& previous);
    // Edit "Select all" (true) and "Select none" (false), on points in sub-object mode.
    void SelectAll(bool select);
    // Edit "Delete": the selected points in sub-object mode, else the selected objects (not the excluded ones).
    // In sub-object mode without selected points the mode ends and the objects go.
    void DeleteSelection();
    // The objects of visible classes whose screen rectangles lie inside the rectangle.
    void HitTestScreen(const ScreenRect& rect, std::vector<Object*>& out);
    // The points of the selected objects whose screen rectangles lie inside the rectangle.
    void HitTestPoints(const ScreenRect& rect, std::vector<ControlPointRef>& out);
    // The object under the mouse, drawn highlighted (with the "Highlighting" setting): a member of a group
    // highlights its outermost group, an object inside anything else nothing.
    void SetHighlight(Object* object);
    const ObjectHandle& GetHighlighted() const { return highlighted; }

    // ---- Order ----

    // Bring to Top, Send to Bottom of the Region-based objects (render priorities), and the same for the terrain
    // sculpting objects (update priorities): recorded when the order or the numbering changes.
    void BringToTop();
    void SendToBottom();
    void SculptToTop();
    void SculptToBottom();

    // ---- Lists and hidden classes ----

    SceneObjectList& GetObjects() { return objects; }
    const SceneObjectList& GetObjects() const { return objects; }
    void SetHiddenClasses(std::vector<int32_t> classIds);

    // ---- Price and material lists ----

    PriceList& GetPriceList() { return *priceList; }
    // Replaces the document's price list by a copy.
    void SetPriceList(const PriceList& list);
    // Every object in update order adds its items to the list, priced from the document's price list.
    void BuildMaterialList(PriceList& list);
    // While a material list is being built: adds the quantity of the item; otherwise nothing.
    void AddMaterialItem(const std::string& category, const std::string& item, float quantity, int32_t unitKind);

    // ---- The landscape's own objects ----

    Object* GetSkybox() const;
    // The scene's sky from now on (a loaded sky registers itself).
    void SetSkybox(Object* sky);
    Object* GetTerrain() const;
    Object* GetCompass() const;
    // The background picture of the document, made with the scene and again for every new document.
    BackPicture* GetBackPicture() const { return backPictures.get(); }

private:
    // The scene's answers to the layers that ask it (SceneHosts.h), installed while the scene exists.
    class Host;

    void Notify(uint32_t code, Object* object);
    // Tells the objects: up to kObjectsToldOneByOne each by the codes given (first, then second when it is not the
    // first), more once as code 4. Objects queued for deletion since they changed are left out.
    void TellChanged(std::vector<Object*> told, uint32_t first, uint32_t second);
    // Changes told through NotifyChanged between the two are gathered and told once at the outermost end.
    void BeginChanges();
    void EndChanges();
    // A landscape object of the class made and put into the list directly; null when the class is not built.
    Object* CreateLandscapeObject(int classId);
    // One queue's objects: the removal work shared by removals and deletions.
    void CommitRemovals(std::vector<Object*>& queue, std::unordered_set<const Object*>& queued, bool notify,
                        bool deleteThem);
    void PushReorder(int nameId);
    void PushSculptOrder(int nameId, bool toBottom);

    // OpenFromMemory over bytes that shared holds when it is not null (the records kept as text may keep them).
    bool OpenBytes(const uint8_t* data, size_t size, const std::shared_ptr<const std::string>& shared,
                   const std::string& path);
    // The objects the block of a file or the clipboard made, read into the list (the scene's own or a temporary
    // one). shared: the bytes the stream reads, when they may be kept (null: they may not).
    std::vector<Object*> LoadObjectBlock(PropertyStream& stream, SceneObjectList& into,
                                         const std::shared_ptr<const std::string>& shared = nullptr);
    // Logs how many records of classes this build cannot make were kept, and tells the user in message 3532.
    static void TellKeptRecords(size_t count);
    // After a save to the path: title, recent files, flags.
    void SavedAs(const std::string& savedPath);
    // The walkthrough camera of the settings: the camera-path class shown, the camera at "LVCameraIndex" in scene
    // order active (the others not), "LVCameraEnabled" cleared when there is no such camera.
    void ChooseLiveviewCamera();
    // The butterflies of the settings, queued for addition (the birds join here once their class is built).
    void CreateWildlife();
    // What the start set up for the walkthrough, taken down again (the stop and a cancelled start): the wildlife,
    // the effect instances, the objects' walkthrough passes and lighting, the perches.
    void EndLiveviewPasses();
    // The walkthrough's hold on the screen saver and power saving, taken once and given back once.
    void HoldPowerSave(bool hold);
    // The end of a recording, at the update after the walkthrough stopped: finished (unless aborted), closed and
    // deleted, and the outcome reported.
    void FinishMovie();
    // Closes and deletes a writer in any state, without a soundtrack.
    void DiscardMovie();

    std::string title;
    std::string path;
    float lastAutoSave = 0.0f;
    SceneObjectList objects;
    std::vector<Object*> pendingRemovals;
    std::vector<Object*> pendingDeletions;
    std::vector<Object*> pendingAdditions;
    std::unordered_set<const Object*> queuedRemovals;
    std::unordered_set<const Object*> queuedDeletions;
    std::unordered_set<const Object*> queuedAdditions;
    // The changes gathered (BeginChanges), each object once.
    int gatheringChanges = 0;
    std::vector<Object*> gatheredChanges;
    std::unordered_set<const Object*> gatheredSet;
    ObjectHandle skybox;
    ObjectHandle compass;
    ObjectHandle terrain;
    Tool* currentTool = nullptr;
    int previousToolClassId = 0;
    bool changed = true;
    bool subObjectMode = false;
    bool liveviewRunning = false;
    // The records of a landscape being opened are being read (the scene host's IsOpening).
    bool opening = false;
    uint32_t liveviewStartFrame = 0;
    // The camera path chosen at the start.
    ObjectHandle activeCamera;
    // The walkthrough's perches (the birds' list); only while it runs.
    std::unique_ptr<PerchList> liveviewEffects;
    // The frame window's placement before the walkthrough, in the shell's form.
    std::vector<uint8_t> savedPlacement;
    // How the running walkthrough took the screen: the device full screen (else the chrome hidden).
    bool liveviewFullscreen = false;
    // StartLiveview is at work (a stop then waits for it).
    bool liveviewStarting = false;
    bool holdingPowerSave = false;
    std::unique_ptr<MovieWriter> movieWriter;
    EffectList effects;
    EffectLibrary effectLibrary;
    bool modified = false;
    bool pristine = false;
    std::string clipboardFormatName;
    float openTime = 0.0f;
    std::unique_ptr<PriceList> priceList;
    std::unique_ptr<BackPicture> backPictures;
    PriceList* materialListInProgress = nullptr;
    ObjectHandle highlighted;
    uint32_t fileVersion = kFileVersion;
    std::vector<LineVertex> overlayLines;
    // Made once the effect library has loaded; it goes first at the scene's end.
    std::unique_ptr<Host> host;
    // The effects' questions to the document while the scene exists.
    DocumentEffectHost effectHost;
    ScopedInstall<EffectHost> effectHostInstall;
};
