// The story record classes as the app's own assembly declares them, so that the
// runtime's serialiser writes and reads exactly the classes and members of story files.
using System;
using System.Collections.Generic;

[Serializable]
public class SerializableVector3
{
    public float x;
    public float y;
    public float z;
    public SerializableVector3(float a, float b, float c) { x = a; y = b; z = c; }
}

[Serializable]
public class TransformKeyframe
{
    public float time;
    public SerializableVector3 vector;
}

[Serializable]
public class IncidentalKeyframe
{
    public float time;
    public int emoteId;
}

[Serializable]
public class AudioKeyframe
{
    public float time;
    public int audioId;
}

[Serializable]
public class SequenceObject
{
    public string name;
    public int objectId;
    public List<TransformKeyframe> frames;
}

[Serializable]
public class SequenceHolder
{
    public string name;
    public List<SequenceObject> objects;
    public int prefabID;
    public int emoteID;
    public List<IncidentalKeyframe> incidentals;
    public List<AudioKeyframe> audios;
}

[Serializable]
public class Sequence : IComparable<Sequence>
{
    public List<SequenceHolder> objects;
    public float sequenceLength;
    public int backgroundId;
    public bool hasBeenRecorded;
    public string imageFilename;
    public int sequenceIndex;
    public string audioFilename;

    public Sequence(int index)
    {
        objects = new List<SequenceHolder>();
        sequenceLength = 0;
        backgroundId = 0;
        sequenceIndex = index;
    }

    public int CompareTo(Sequence other)
    {
        if (other == null) return 1;
        return sequenceIndex - other.sequenceIndex;
    }
}

[Serializable]
public class Story
{
    public List<Sequence> objects;

    public Story()
    {
        objects = new List<Sequence>();
        objects.Add(new Sequence(0));
    }
}

[Serializable]
public class StoryMetadata
{
    public string name;
    public string videoFilepath;
    public int previewBackgroundId;
    public bool completed;
}
