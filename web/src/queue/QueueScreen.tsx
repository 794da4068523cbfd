import type { ApiKeyStatus } from "../commands";
import { DRAG_REGION } from "../app/dragRegion";
import type { AnalysisSettings, ClipRecord, KeywordVocabulary } from "../storage";
import type { FilesSetter } from "../app/filesState";

export interface QueueScreenProps {
  files: ClipRecord[];
  setFiles: FilesSetter;
  onOpenReview: () => void;
  apiKeys: ApiKeyStatus;
  settings: AnalysisSettings;
  onSettingsChange: (settings: AnalysisSettings) => void;
  vocabulary: KeywordVocabulary;
}

export function QueueScreen({ files }: QueueScreenProps) {
  return (
    <section className="screen queue-screen">
      <header className="screen-header" {...DRAG_REGION}>
        <div className="screen-title" {...DRAG_REGION}>
          <h1>Queue</h1>
          {files.length > 0 && (
            <span className="screen-subtitle">
              {files.length} clip{files.length === 1 ? "" : "s"}
            </span>
          )}
        </div>
      </header>
    </section>
  );
}
