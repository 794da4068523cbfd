import { DRAG_REGION } from "../app/dragRegion";
import type { FilesSetter } from "../app/filesState";
import type { ClipRecord } from "../storage";

export interface ReviewScreenProps {
  files: ClipRecord[];
  setFiles: FilesSetter;
  onExport: () => void;
  targetKeywordCount: number;
}

export function ReviewScreen(_props: ReviewScreenProps) {
  return (
    <section className="screen review-screen">
      <header className="screen-header review-header" {...DRAG_REGION}>
        <div className="screen-title" {...DRAG_REGION}>
          <h1>Review</h1>
        </div>
      </header>
    </section>
  );
}
