import type { ReactNode } from "react";
import { AppMark } from "./AppMark";
import { DRAG_REGION } from "../ui/dragRegion";

export type Screen = "queue" | "review";

export interface SidebarProps {
  screen: Screen;
  onNavigate: (screen: Screen) => void;
  queueCount: number;
  reviewPendingCount: number;
  onOpenHistory: () => void;
  onOpenUsageLog: () => void;
  onOpenVocabulary: () => void;
  onOpenApiKeys: () => void;
  onOpenSettings: () => void;
}

function SidebarItem({
  icon,
  label,
  current,
  onClick,
  children,
}: {
  icon: string;
  label: string;
  current?: boolean;
  onClick: () => void;
  children?: ReactNode;
}) {
  return (
    <button type="button" className="sidebar-item" aria-current={current ? "page" : undefined} onClick={onClick}>
      <i className={`ti ti-${icon}`} aria-hidden="true" />
      <span className="sidebar-item-label">{label}</span>
      {children}
    </button>
  );
}

export function Sidebar(props: SidebarProps) {
  const { screen, onNavigate, queueCount, reviewPendingCount } = props;
  return (
    <nav className="sidebar" aria-label="Main">
      <div className="sidebar-brand" {...DRAG_REGION}>
        <AppMark size={26} />
        <span>Quorvella</span>
      </div>
      <div className="sidebar-group">
        <SidebarItem icon="list" label="Queue" current={screen === "queue"} onClick={() => onNavigate("queue")}>
          {queueCount > 0 && <span className="sidebar-count mono">{queueCount}</span>}
        </SidebarItem>
        <SidebarItem
          icon="square-check"
          label="Review"
          current={screen === "review"}
          onClick={() => onNavigate("review")}
        >
          {reviewPendingCount > 0 && (
            <span className="sidebar-badge mono" aria-label={`${reviewPendingCount} to review`}>
              {reviewPendingCount}
            </span>
          )}
        </SidebarItem>
        <SidebarItem icon="history" label="History" onClick={props.onOpenHistory} />
        <SidebarItem icon="chart-bar" label="Usage" onClick={props.onOpenUsageLog} />
      </div>
      <div className="sidebar-spacer" {...DRAG_REGION} />
      <div className="sidebar-group sidebar-footer">
        <SidebarItem icon="tags" label="Vocabulary" onClick={props.onOpenVocabulary} />
        <SidebarItem icon="key" label="API keys" onClick={props.onOpenApiKeys} />
        <SidebarItem icon="adjustments-horizontal" label="Settings" onClick={props.onOpenSettings} />
      </div>
    </nav>
  );
}
