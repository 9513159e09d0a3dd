// Peer for the story file tests: the runtime's own BinaryFormatter writes a table of
// stories and reads files back into a canonical dump that the C++ side prints too.
using System;
using System.Collections.Generic;
using System.Diagnostics;
using System.IO;
using System.Reflection;
using System.Runtime.Serialization;
using System.Runtime.Serialization.Formatters.Binary;
using System.Text;

public static class StoryPeer
{
    // ---- canonical dump: one token per line, objects numbered in first-visit order ----
    static ObjectIDGenerator s_ids;
    static StringBuilder s_out;

    static void Line(string s) { s_out.Append(s).Append('\n'); }

    static string F(float f) { return "f:" + BitConverter.ToInt32(BitConverter.GetBytes(f), 0).ToString("X8"); }
    static string I(int i) { return "i:" + i; }
    static string B(bool b) { return b ? "b:1" : "b:0"; }

    static bool Visit(object o, string what)
    {
        if (o == null) { Line("null"); return false; }
        bool first;
        long id = s_ids.GetId(o, out first);
        if (!first) { Line("ref " + id); return false; }
        if (what != null) Line(what + " " + id);
        return true;
    }

    static void Text(string s)
    {
        if (s == null) { Line("null"); return; }
        bool first;
        long id = s_ids.GetId(s, out first);
        if (!first) { Line("ref " + id); return; }
        var hex = new StringBuilder();
        foreach (byte b in Encoding.UTF8.GetBytes(s)) hex.Append(b.ToString("x2"));
        Line("str " + id + " " + hex);
    }

    static void List<T>(List<T> l, Action<T> elem)
    {
        if (l == null) { Line("null"); return; }
        bool first;
        long id = s_ids.GetId(l, out first);
        if (!first) { Line("ref " + id); return; }
        var version = (int)typeof(List<T>).GetField("_version", BindingFlags.NonPublic | BindingFlags.Instance).GetValue(l);
        Line("list " + id + " cap=" + l.Capacity + " ver=" + version + " n=" + l.Count);
        foreach (var e in l) elem(e);
    }

    static void V(SerializableVector3 v)
    {
        if (!Visit(v, "SerializableVector3")) return;
        Line(".x " + F(v.x)); Line(".y " + F(v.y)); Line(".z " + F(v.z));
    }
    static void TK(TransformKeyframe k)
    {
        if (!Visit(k, "TransformKeyframe")) return;
        Line(".time " + F(k.time)); Line(".vector"); V(k.vector);
    }
    static void IK(IncidentalKeyframe k)
    {
        if (!Visit(k, "IncidentalKeyframe")) return;
        Line(".time " + F(k.time)); Line(".emoteId " + I(k.emoteId));
    }
    static void AK(AudioKeyframe k)
    {
        if (!Visit(k, "AudioKeyframe")) return;
        Line(".time " + F(k.time)); Line(".audioId " + I(k.audioId));
    }
    static void SO(SequenceObject o)
    {
        if (!Visit(o, "SequenceObject")) return;
        Line(".name"); Text(o.name); Line(".objectId " + I(o.objectId)); Line(".frames"); List(o.frames, TK);
    }
    static void SH(SequenceHolder h)
    {
        if (!Visit(h, "SequenceHolder")) return;
        Line(".name"); Text(h.name); Line(".objects"); List(h.objects, SO);
        Line(".prefabID " + I(h.prefabID)); Line(".emoteID " + I(h.emoteID));
        Line(".incidentals"); List(h.incidentals, IK); Line(".audios"); List(h.audios, AK);
    }
    static void SQ(Sequence s)
    {
        if (!Visit(s, "Sequence")) return;
        Line(".objects"); List(s.objects, SH); Line(".sequenceLength " + F(s.sequenceLength));
        Line(".backgroundId " + I(s.backgroundId)); Line(".hasBeenRecorded " + B(s.hasBeenRecorded));
        Line(".imageFilename"); Text(s.imageFilename); Line(".sequenceIndex " + I(s.sequenceIndex));
        Line(".audioFilename"); Text(s.audioFilename);
    }
    static void Root(object o)
    {
        if (o is Story) { var s = (Story)o; if (Visit(s, "Story")) { Line(".objects"); List(s.objects, SQ); } }
        else if (o is StoryMetadata)
        {
            var m = (StoryMetadata)o;
            if (!Visit(m, "StoryMetadata")) return;
            Line(".name"); Text(m.name); Line(".videoFilepath"); Text(m.videoFilepath);
            Line(".previewBackgroundId " + I(m.previewBackgroundId)); Line(".completed " + B(m.completed));
        }
        else if (o is Sequence) SQ((Sequence)o);
        else Line("other " + (o == null ? "null" : o.GetType().FullName));
    }

    public static string Dump(object root)
    {
        s_ids = new ObjectIDGenerator();
        s_out = new StringBuilder();
        Root(root);
        return s_out.ToString();
    }

    // ---- the table of stories ----
    static readonly string[] s_channelKinds = { "_move", "_rotate", "_scale" };

    static SerializableVector3 Vec(Random r, int kind)
    {
        if (kind == 1) return new SerializableVector3(0, 0, (float)(r.NextDouble() * 360));
        if (kind == 2) { float s = 0.5f + (float)r.NextDouble(); return new SerializableVector3(s, s, 1); }
        return new SerializableVector3((float)(r.NextDouble() * 20 - 10), (float)(r.NextDouble() * 10 - 5), -1);
    }

    // One asset recorded for `frames` frames, as the recorder fills it.
    public static SequenceHolder Asset(Random r, string name, int prefab, int channels, int frames)
    {
        var h = new SequenceHolder();
        h.name = name;
        h.prefabID = prefab;
        h.emoteID = r.Next(4);
        h.objects = new List<SequenceObject>();
        h.incidentals = new List<IncidentalKeyframe>();
        h.audios = new List<AudioKeyframe>();
        for (int c = 0; c < channels; c++)
        {
            var o = new SequenceObject();
            o.name = name + s_channelKinds[c % 3];
            o.objectId = c;
            o.frames = new List<TransformKeyframe>();
            o.frames.Add(new TransformKeyframe { time = 0, vector = Vec(r, c % 3) });
            h.objects.Add(o);
        }
        float t = 0;
        for (int f = 0; f < frames; f++)
        {
            t += 1f / 30f;
            h.incidentals.Add(new IncidentalKeyframe { time = t, emoteId = (f / 40) % 4 });
            h.audios.Add(new AudioKeyframe { time = t, audioId = f % 45 == 7 ? r.Next(3) : -1 });
            foreach (var o in h.objects) o.frames.Add(new TransformKeyframe { time = t, vector = Vec(r, o.objectId % 3) });
        }
        return h;
    }

    public static Story Big(int scenes, int assets, int channels, int frames, int seed)
    {
        var r = new Random(seed);
        var s = new Story();
        for (int i = 1; i < scenes; i++) s.objects.Add(new Sequence(i));
        foreach (var q in s.objects)
        {
            q.backgroundId = r.Next(12);
            q.hasBeenRecorded = true;
            q.sequenceLength = frames / 30f;
            q.audioFilename = "story_1.story_audio_" + q.sequenceIndex + ".wav";
            for (int a = 0; a < assets; a++) q.objects.Add(Asset(r, "asset" + a + "(Clone)", r.Next(40), channels, frames));
        }
        return s;
    }

    static Dictionary<string, object> Cases()
    {
        var c = new Dictionary<string, object>();
        c["new_story.story"] = new Story();
        c["blank.story.meta"] = new StoryMetadata();
        c["named.story.meta"] = new StoryMetadata { name = "Dragon Adventure", videoFilepath = "story_3.story.mp4", previewBackgroundId = 7, completed = true };
        c["arabic.story.meta"] = new StoryMetadata { name = "\u0642\u0635\u062a\u064a \u0627\u0644\u0623\u0648\u0644\u0649", videoFilepath = "", previewBackgroundId = -3 };
        c["long_name.story.meta"] = new StoryMetadata { name = new string('\u00e9', 150) };

        var r = new Random(7);
        var scenes = new Story();
        scenes.objects[0].backgroundId = 4;
        scenes.objects[0].hasBeenRecorded = true;
        scenes.objects[0].sequenceLength = 2.5f;
        scenes.objects[0].audioFilename = "story_2.story_audio_0.wav";
        scenes.objects[0].objects.Add(Asset(r, "Dragon(Clone)", 12, 3, 20));
        scenes.objects[0].objects.Add(Asset(r, "Tree(Clone)", 30, 1, 20));
        var second = new Sequence(1);
        second.imageFilename = "";
        second.objects.Add(Asset(r, "\u0623\u0633\u062f(Clone)", 3, 3, 5));
        scenes.objects.Add(second);
        scenes.objects.Add(new Sequence(2));
        c["scenes.story"] = scenes;

        // Sharing as the live scene produces it: a channel loaded from the stored keyframes
        // holds the very same keyframe objects; one text object used in two places.
        var shared = new Story();
        var h = Asset(r, "Cat(Clone)", 5, 2, 4);
        var loaded = new SequenceObject();
        loaded.frames = new List<TransformKeyframe>();
        foreach (var k in h.objects[0].frames) loaded.frames.Add(k);
        h.objects.Add(loaded);
        h.objects[1].frames[2].vector = h.objects[1].frames[1].vector;
        shared.objects[0].objects.Add(h);
        shared.objects[0].audioFilename = h.name;
        shared.objects[0].imageFilename = h.name;
        var again = new Sequence(1);
        again.objects.Add(h);
        shared.objects.Add(again);
        c["shared.story"] = shared;

        // Lists as the runtime grows them in less common ways.
        var odd = new Story();
        var oh = Asset(r, "Bird(Clone)", 9, 3, 6);
        oh.objects = new List<SequenceObject>(oh.objects.ToArray());
        var bulk = new List<IncidentalKeyframe>();
        bulk.AddRange(oh.incidentals.GetRange(0, 5).ToArray());
        oh.incidentals = bulk;
        oh.audios.Clear();
        oh.objects[0].frames[1] = null;
        oh.objects[0].frames[3] = null;
        oh.objects[0].frames[4] = null;
        oh.objects[1].frames.Clear();
        oh.objects[1].frames.TrimExcess();
        var roomy = new List<TransformKeyframe>(1000);
        roomy.Add(oh.objects[2].frames[0]);
        roomy.Add(oh.objects[2].frames[1]);
        for (int i = 0; i < 40; i++) { roomy.Add(null); roomy.RemoveAt(2); }
        oh.objects[2].frames = roomy;
        odd.objects[0].objects.Add(oh);
        var bare = new SequenceHolder();
        odd.objects[0].objects.Add(bare);
        odd.objects[0].objects.Add(null);
        odd.objects[0].objects.Add(new SequenceHolder { name = "", objects = new List<SequenceObject>() });
        c["odd_lists.story"] = odd;

        var unsorted = new Story();
        unsorted.objects[0].sequenceIndex = 2;
        unsorted.objects.Add(new Sequence(0));
        unsorted.objects.Add(new Sequence(1));
        unsorted.objects[1].backgroundId = 9;
        c["unsorted.story"] = unsorted;

        // Sharing across records: one list in two holders and two scenes, one text in a
        // holder's name and a scene's voice name, the empty text in two places.
        var x = new Random(5);
        var crossed = new Story();
        var owl = Asset(x, "Owl(Clone)", 8, 2, 3);
        var twin = new SequenceHolder { name = owl.name, objects = owl.objects, prefabID = 8, incidentals = owl.incidentals, audios = new List<AudioKeyframe>() };
        crossed.objects[0].objects.Add(owl);
        crossed.objects[0].objects.Add(twin);
        crossed.objects[0].audioFilename = owl.name;
        crossed.objects[0].imageFilename = "";
        var echo = new Sequence(1);
        echo.objects = crossed.objects[0].objects;
        echo.audioFilename = "";
        crossed.objects.Add(echo);
        c["crossed.story"] = crossed;
        var same = new StoryMetadata { name = "Owl", previewBackgroundId = 2 };
        same.videoFilepath = same.name;
        c["same_text.story.meta"] = same;

        c["large.story"] = Big(8, 10, 3, 40, 11);
        return c;
    }

    static int Main(string[] args)
    {
        var bf = new BinaryFormatter();
        try
        {
            if (args.Length == 2 && args[0] == "write")
            {
                foreach (var kv in Cases())
                    using (var f = File.Create(Path.Combine(args[1], kv.Key))) bf.Serialize(f, kv.Value);
                return 0;
            }
            if (args.Length >= 2 && args[0] == "dump")
            {
                var o = new StringBuilder();
                for (int i = 1; i < args.Length; i++)
                {
                    o.Append("== ").Append(Path.GetFileName(args[i])).Append('\n');
                    try
                    {
                        object root;
                        using (var f = File.OpenRead(args[i])) root = bf.Deserialize(f);
                        o.Append(Dump(root));
                    }
                    catch (Exception e) { o.Append("!! " + e.GetType().Name + ": " + e.Message.Replace('\n', ' ') + "\n"); }
                }
                var stdout = Console.OpenStandardOutput();
                var bytes = new UTF8Encoding(false).GetBytes(o.ToString());
                stdout.Write(bytes, 0, bytes.Length);
                return 0;
            }
            if (args.Length == 6 && args[0] == "bench-save")
            {
                var story = Big(int.Parse(args[2]), int.Parse(args[3]), int.Parse(args[4]), int.Parse(args[5]), 3);
                var sw = Stopwatch.StartNew();
                using (var f = File.Create(args[1])) bf.Serialize(f, story);
                sw.Stop();
                Console.WriteLine("save_ms " + sw.Elapsed.TotalMilliseconds.ToString("F1"));
                return 0;
            }
            if (args.Length == 2 && args[0] == "bench-load")
            {
                var sw = Stopwatch.StartNew();
                object root;
                using (var f = File.OpenRead(args[1])) root = bf.Deserialize(f);
                sw.Stop();
                Console.WriteLine("load_ms " + sw.Elapsed.TotalMilliseconds.ToString("F1") + " " + (root is Story ? "Story" : "?"));
                return 0;
            }
        }
        catch (Exception e)
        {
            Console.Error.WriteLine("storypeer: " + e.Message);
            return 1;
        }
        Console.Error.WriteLine("usage: storypeer write DIR | dump FILE... | bench-save OUT scenes assets channels frames | bench-load FILE");
        return 2;
    }
}
