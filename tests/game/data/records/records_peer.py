#!/usr/bin/env python3
"""An independent reader and writer of the game's table records, with struct.

The field lists are written out here by hand from the format description, not
read from the build's schema, so a slip in either shows as a mismatch.

Requests, one per line on standard input, answers one per line on output:
  gen KIND SEED ROWS   -> HEX DUMP   a random value, its bytes and its dump
  decode KIND HEX      -> DUMP HEX   the dump of the bytes, and the bytes
                                     the dump writes again
Dumps: ints in decimal, bools 0/1, floats as 8 hex digits of their bits,
texts as "hex code units" (4 digits each), lists [a,b], records {a;b}.

Kinds: i int32, I uint32, Q uint64, f float32, b bool, s byte string,
w wide string, [x] list of x (c: a list of 32-bit codes), or a record name.
"""
import random
import struct
import sys

R = {
    'UnitRecord': 'Id:i Category:i Key:s Number1:i KindBit:b IsAvailable:b IsRandomCandidate:b '
                  'StageIndex:i VariantA:i VariantB:i BattleVariantA:i BattleVariantB:i ModelName:s '
                  'AltModelName:s AnimationSetName:s OverrideAnimationSetName:s ExtraAssetName1:s '
                  'ExtraAssetName2:s ExtraAssetName3:s Tier:i BaseAbilityKey:s TypeIndex:i Number2:i '
                  'LinkedKey:s Stat1:i Stat2:i Stat3:i Stat4:i Stat5:i Number3:i PushStrength:i '
                  'PushResistance:i SkillListKeys:[s] AbilityKeys:[s] AbilityValues:[i] SpecialAbilityKey:s '
                  'ExtraSkillKey:s ActionValue:i UnlockKeys:[s] UnlockLevels:[i] ScalePercent:i',
    'UnitGroupRecord': 'Key:s SortOrder:i AuxText1:s ImageName:s AuxText2:s NameKey:s',
    'LinkedRecord': 'Id:Q AuxText1:s Text:s AuxText2:s IconName:s PlainName:s CombatValue:i Number:i '
                    'ShownValue:i NextKey:s SkillKeys:[s] TagCodes:[c]',
    'PassiveGroupRecord': 'Key:s Caption:s AuxText1:s PassiveKeys:[s] AuxText2:s AuxText3:s',
    'SkillRecord': 'OwnerKey:s Key:s TextA:s TextB:s ValueA:i BlockSecondBranch:i BaseStrength:i ParamB:i '
                   'ParamC:i EffectSides:[c] EffectChance:i EffectKeys:[s] FlagA:b ParamD:i ParamE:i ParamF:i '
                   'HitKind:i PauseA:i PauseB:i TextC:s PushDistance:i FlagB:b FlagC:b ShakeAStrength:f '
                   'ShakeATime:f ShakeAFade:f ShakeBStrength:f ShakeBTime:f ShakeBFade:f FlagD:b ValueB:i '
                   'TextD:s TextE:s TextF:s GaugeGain:i ValueC:i ValueD:i HitEffect:s',
    'PassiveRecord': 'Id:Q Key:s ValueA:i TriggerKind:i TriggerValue:i Threshold:i ValueB:i Duration:i FlagA:b '
                     'TargetSearchA:i TargetSearchB:i TargetSearchC:i Chance:i EffectKey:s WideTextA:w WideTextB:w',
    'AchievementRecord': 'Id:i Key:s Label:s CounterType:i',
    'AchievementStepRecord': 'Id:i AnalyticsName:s Label:s AchievementKey:s Step:i Target:i Rewards:[s]',
    'UpgradeTypeRecord': 'Type:i MaxLevel:i Value:i',
    'UpgradeLevelRecord': 'Type:i Level:i RequiredCount:i Cost:i Value:i',
    'LevelCostRecord': 'Level:i Cost:i Value:i',
    'PlayerLevelRecord': ' '.join(f'Value{n}:i' for n in range(1, 17)),
    'LevelValueRecord': 'Key:i Values:[i]',
    'CostumeRecord': 'CharacterId:i CostumeIndex:i ModelName:s PartSetKey:s IconName:s',
    'CostumePartRecord': 'Id:i PartSetKey:s SlotName:s AssetName:s Attach:b SecondaryAssetName:s ExtraAssetName:s',
    'StageRecord': 'Enabled:b Number:i Name:s DisplayValueA:i DisplayValueB:i BattleSceneName:s DisplayValueC:i '
                   'ImageName:s ExtraText:s BattleSetupText:s FirstRewardKey:s SecondRewardAmount:i '
                   'SecondRewardKey:s NoteKey:s',
    'StageRewardRecord': 'Id:i ItemKey:s Shown:b',
    'StageRewardRecordGroups': ' '.join(f'Group{n}:[StageRewardRecord]' for n in range(11)),
    'BattleModifierRecord': 'Key:s PrefabName:s FirstSideTrigger:s SecondSideTrigger:s FirstSideModifiers:[s] '
                            'SecondSideModifiers:[s]',
    'LineupRecord': 'Id:i UnitIds:[i]',
    'TeamSlotRecord': 'Slot:i Value1:i Value2:i Duration1:i Duration2:i Duration3:i',
    'UnitLevelVisualRecord': 'Level:i Text:s UnitKey:s Number:i EffectName:s EffectNameA:s EffectNameB:s',
    'StatusEffectRecord': 'Id:Q Category:i Key:s TextKey:w IconName:s Mode:i ModeValue:i ModeKeys:[s] '
                          'StepCodes:[c] StepValues:[i] StepCodes2:[c] Duration:i ChargeTrigger:i Charges:i '
                          'Period:i MaxStacks:i HiddenFlag:b PairCodes:[c] PairValues:[i] AssetName:s '
                          'AssetName2:s Text1:s Text2:s Text3:s Color:I',
    'GuideStepRecord': 'StepNumber:i StepId:i ProgressCount:i TimedFlag:b HoldFlag:b PauseFlag:b GlobalFlag:b '
                       'TimeLimit:f WaitName:s SpriteName:s AuxText1:s Position:[i] Size:[i] ActionName:s Kind:i '
                       'TargetName:s ObjectNames:[s] BattleFlag:b ModifierKey:s',
    'BattleModifierSettingRecord': 'Key:s StepIds:[c] OverrideValue:i PointX:i PointY:i Values:[i] '
                                   'MinimumValue:i ChancePercent:i GridX:[i] GridY:[i]',
    'DisplayRecord': 'Id:i Key:s NameKey:s SpriteName:s ModelKey:s Tags:[s]',
    'ModelAssetRecord': 'Id:i IdText:s Key:s ModelName:s AnimationSetName:s OverrideAnimationSetName:s '
                        'ResourceFolder:s Hue:f Number:f Numbers:[f]',
    'ConstantRecord': 'Key:s Value:i',
    'ConstantOverrideRecord': 'Key:s Value:i',
    'BannedWordRecord': 'Word:w IsExact:i',
    'ExtraConstantRecord': 'Key:s Value:i',
    'StringConstantRecord': 'Key:s Value:s',
    'LocalizedTextRecord': 'Key:s Text:w',
    'FlaggedWideTextRecord': 'Key:s Flag:b Text1:w Text2:w',
    'NumberedWideTextRecord': 'Number:Q Text:w Value1:i Value2:i',
    'PairEffectRecord': 'RowKind:i ColumnKind:i Value:i Amount1:i Param1:i Color1:s Time1Ms:i Param2:i '
                        'Amount2:i Color2:s Time2Ms:i',
    'IndexedFlagsRecord': 'Index:i Flag1:b Flag2:b Flag3:b Flag4:b Flag5:b Flag6:b',
    'AbilityExtraRecord': 'Id:Q Text1:s Text2:s Text3:s Number1:i Number2:i Number3:i Flag1:b Text4:s '
                          'Number4:i Number5:i Codes1:[c] Number6:i Flag2:b Flag3:b Number7:i Number8:i '
                          'Numbers1:[i] Numbers2:[i] Texts:[s] Numbers3:[i] Numbers4:[i] Codes2:[c] Real1:f '
                          'Real2:f Real3:f Number9:i Text5:s WideText:w Text6:s Text7:s Flag4:b',
    'ProjectileRecord': 'Id:i Key:s BodyParam:i MoveType:i Direction:[i] Speed:i Gravity:i OrbitRadius:i '
                        'OrbitStep:i FlagA:b FlagB:b FlagC:b CountA:i FlagD:b SpawnText:s FlagE:b FlagF:b '
                        'CountB:i FlagG:b LaunchEffect:s LaunchResource:s ImpactEffect:s ImpactResource:s '
                        'ShakeStrength:f ShakeTime:f ShakeFade:i NextKey:s NextOnGround:b',
    'TypeMatrixRecord': 'Id:i RequestText:s TypeIndexA:i KindFlag:b TypeIndexB:i Caption:s SpriteName:s '
                        'NameKey:s SortOrder:i',
    'KeyValueRecord': 'Key:s Value:s',
    'UnitVisualRecord': 'UnitName:s AppliedResourceName:s EffectName:s AttachPoint:s',
    'RegionRecord': 'Enabled:b RegionKey:s SecondText:s',
    'LevelStepRecord': 'Level:i Amount:i Value:i UnlockCodes:[c] AuxNumber:i ShownNumber:i',
    'TextGroupRecord': 'Text1:s Text2:s Text3:s Text4:s Text5:s Texts:[s]',
    'FlaggedNameRecord': 'Name:s Flag:b',
    'FlaggedNameSetRecord': ' '.join(f'Names{n}:[FlaggedNameRecord]' for n in range(1, 9)),
    'PairTextRecord': 'Number1:i Number2:i Text:s',
    'KeyedMixedRecord': 'Key:s Numbers:[i] ValueA:i TextA:s TextB:s ValueB:i ValueC:i TextC:s ValueD:i '
                        'ValueE:i TextD:s ValueF:i TextE:s TextF:s TextG:s',
    'WideTextRecord': 'Key:s WideTextA:w WideTextB:w',
    'AltWideTextRecord': 'Key:s WideTextA:w WideTextB:w',
}
FIELDS = {name: [tuple(f.split(':')) for f in fields.split()] for name, fields in R.items()}
SETS = {'StageRewardRecordGroups', 'FlaggedNameSetRecord'}
ELEMENTS = {'StageRewardRecord', 'FlaggedNameRecord'}
LISTS = {name + 'List': name for name in FIELDS if name not in SETS and name not in ELEMENTS}
NUMBERS = {'i': '<i', 'c': '<i', 'I': '<I', 'Q': '<Q', 'f': '<I', 'b': '<B'}


class Reader:
    def __init__(self, data):
        self.data, self.pos = data, 0

    def take(self, n):
        if self.pos + n > len(self.data):
            raise EOFError('cut short')
        part = self.data[self.pos:self.pos + n]
        self.pos += n
        return part

    def unpack(self, fmt):
        return struct.unpack(fmt, self.take(struct.calcsize(fmt)))[0]


def read_value(r, kind):
    if kind.startswith('['):
        return [read_value(r, kind[1:-1]) for _ in range(r.unpack('<H'))]
    if kind == 'b':
        return 1 if r.unpack('<B') else 0
    if kind in NUMBERS:
        return r.unpack(NUMBERS[kind])
    if kind == 's':
        n = r.unpack('<H')
        if n > 4096:
            raise ValueError('byte string above 4096')
        return list(r.take(n))
    if kind == 'w':
        n = r.unpack('<H')
        return list(struct.unpack(f'<{n}H', r.take(2 * n)))
    return [read_value(r, k) for _, k in FIELDS[kind]]


def write_value(out, kind, value):
    if kind.startswith('['):
        out += struct.pack('<H', len(value))
        for v in value:
            write_value(out, kind[1:-1], v)
    elif kind in NUMBERS:
        out += struct.pack(NUMBERS[kind], value)
    elif kind == 's':
        out += struct.pack('<H', len(value)) + bytes(value)
    elif kind == 'w':
        out += struct.pack(f'<H{len(value)}H', len(value), *value)
    else:
        for (_, k), v in zip(FIELDS[kind], value):
            write_value(out, k, v)


def dump(kind, value):
    if kind.startswith('['):
        return '[' + ','.join(dump(kind[1:-1], v) for v in value) + ']'
    if kind == 'f':
        return f'{value:08x}'
    if kind in NUMBERS:
        return str(value)
    if kind in ('s', 'w'):
        return '"' + ''.join(f'{c:04x}' for c in value) + '"'
    return '{' + ';'.join(dump(k, v) for (_, k), v in zip(FIELDS[kind], value)) + '}'


def random_value(rng, kind):
    if kind.startswith('['):
        return [random_value(rng, kind[1:-1]) for _ in range(rng.randint(0, 4))]
    if kind in ('i', 'c'):
        return rng.randint(-2**31, 2**31 - 1)
    if kind == 'I':
        return rng.randint(0, 2**32 - 1)
    if kind == 'Q':
        return rng.randint(0, 2**64 - 1)
    if kind == 'b':
        return rng.randint(0, 1)
    if kind == 'f':
        while True:
            bits = rng.randint(0, 2**32 - 1)
            if (bits >> 23) & 0xFF != 0xFF or bits & 0x7FFFFF == 0:  # no NaN
                return bits
    if kind == 's':
        n = 4096 if rng.randint(0, 40) == 0 else rng.randint(0, 12)
        return [rng.randint(0, 255) for _ in range(n)]
    if kind == 'w':
        return [rng.randint(0, 0xFFFF) for _ in range(rng.randint(0, 12))]
    return [random_value(rng, k) for _, k in FIELDS[kind]]


def top_kind(name):
    if name in SETS:
        return name
    return '[' + LISTS[name] + ']'


def main():
    for line in sys.stdin:
        words = line.split()
        if not words:
            continue
        kind = top_kind(words[1])
        if words[0] == 'gen':
            rng = random.Random(int(words[2]))
            if kind.startswith('['):
                value = [random_value(rng, kind[1:-1]) for _ in range(int(words[3]))]
            else:
                value = random_value(rng, kind)
            out = bytearray()
            write_value(out, kind, value)
            print(bytes(out).hex(), dump(kind, value))
        elif words[0] == 'decode':
            data = bytes.fromhex(words[2] if len(words) > 2 else '')
            r = Reader(data)
            value = read_value(r, kind)
            if r.pos != len(data):
                raise ValueError(f'{words[1]}: {len(data) - r.pos} bytes left over')
            out = bytearray()
            write_value(out, kind, value)
            print(dump(kind, value), bytes(out).hex())
        sys.stdout.flush()


if __name__ == '__main__':
    main()
