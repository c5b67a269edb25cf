// The settings centre: loading the values, change tracking, enabling rules,
// the search and the certificate lookup.
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QSpinBox>
#include <QStackedWidget>
#include <QTableWidget>

#include "composition/settings/CentralConfiguracao.h"
#include "composition/settings/VerificacoesCentral.h"
#include "foundation/commercial/ComercialModelos.h"
#include "foundation/config/ModoValidacaoLocal.h"
#include "foundation/config/NumerosTexto.h"
#include "foundation/config/PersistenciaConfiguracao.h"
#include "foundation/startup/DadosTerminal.h"
#include "nfce/document/TextoXml.h"

namespace Kestro::PDV::Composicao {

using Configuracao::TDefinicaoConfigPDV;

namespace {

// Moves settings between storage and the window's controls and keeps those controls consistent
// while the operator edits. The constructor reads the company and terminal records through
// CarregarRegistros; the first show runs CarregarValoresCentral, which copies records, catalogue
// options, order parameters and numbering into controls found by object name. Later edits arrive
// at CentralAlterada, which applies the exclusion rules and refreshes the enabled states.
// FCarregando is the shared guard: while it is set, CentralAlterada and the column handlers ignore
// what the code itself writes. Search and certificate lookup work on the same controls and
// records.
QString SemAcentos(const QString& s) { return Comercial::RemoverAcentos(s); }

// The searched word must arrive with its accents already removed, since only the text searched in
// is stripped here; Buscar does that once before its loops. Case is ignored too, so "balanca" is
// found in "Porta da balança".
bool Contem(const QString& onde, const QString& procurado) {
    return SemAcentos(onde).contains(procurado, Qt::CaseInsensitive);
}

} // namespace

// Uses the context's trace callback when one was supplied and the validation log otherwise. The
// constructor already calls it, so it depends on nothing but FContexto.
void TFrmConfigPdv::Rastrear(const QString& texto) const {
    try {
        if (FContexto.Rastrear)
            FContexto.Rastrear(texto);
        else
            Infraestrutura::RegistrarLogValidacao(texto);
    } catch (const std::exception&) {
        // The trace never stops the window.
    }
}

// Searches the whole child tree by object name and gives null when nothing matches. Catalogo and
// Coluna set these names, so a renamed control must also be renamed wherever its name is written
// out as text.
QWidget* TFrmConfigPdv::Campo(const QString& nome) const { return findChild<QWidget*>(nome); }

// A missing control reads as an empty string. Anything other than a line edit goes through
// ValorColuna, which throws for a widget type it does not know.
QString TFrmConfigPdv::Texto(const QString& nome) const {
    QWidget* w = Campo(nome);
    if (auto* e = qobject_cast<QLineEdit*>(w)) return e->text();
    return w ? ValorColuna(w) : QString();
}

// A missing control, or one that is not a check box, counts as not ticked, so callers need no null
// test of their own.
bool TFrmConfigPdv::Marcado(const QString& nome) const {
    auto* c = qobject_cast<QCheckBox*>(Campo(nome));
    return c && c->isChecked();
}

// Gives null for an option that Catalogo has not registered; CarregarValoresCentral turns that
// into an exception.
QWidget* TFrmConfigPdv::ControleDe(const TDefinicaoConfigPDV& d) const {
    return FControlesCatalogo.value(d.Identificador());
}

// ---- values of controls ----

void TFrmConfigPdv::ColocarValor(QWidget* controle, QChar tipo, const QString& valor) {
    Q_UNUSED(tipo);
    // Both notations of a ticked box are accepted, whatever the option's type: "1", "S" and " s "
    // tick it, while "0", "N" and an empty text clear it. That is why the type is not needed for
    // writing, though ValorControleCentral needs it for reading.
    if (auto* c = qobject_cast<QCheckBox*>(controle)) {
        c->setChecked(valor.trimmed() == QLatin1String("1") ||
                      valor.trimmed().compare(QLatin1String("S"), Qt::CaseInsensitive) == 0);
    } else if (auto* s = qobject_cast<QSpinBox*>(controle)) {
        // Text that is not a number becomes 0, and the spin box then pulls it into its own range:
        // with a minimum of 1, the stored text "abc" ends up as 1.
        s->setValue(Configuracao::InteiroDeTexto(valor.trimmed()).value_or(0));
    } else if (auto* s = qobject_cast<QDoubleSpinBox*>(controle)) {
        s->setValue(Configuracao::DecimalInvarianteDeTexto(valor.trimmed()).value_or(0));
    } else if (auto* e = qobject_cast<QLineEdit*>(controle)) {
        e->setText(valor);
    } else if (auto* m = qobject_cast<QPlainTextEdit*>(controle)) {
        m->setPlainText(valor);
    } else if (qobject_cast<QComboBox*>(controle)) {
        ColocarValorColuna(controle, valor);
    } else {
        throw EArgumentException(QStringLiteral("Controle de configuracao nao suportado: ") + controle->objectName());
    }
}

// Reads a catalogue control back as text. The type decides how a check box is written: type S
// gives "S" or "N", any other type gives "1" or "0". The other widgets give the same text whatever
// the type.
QString TFrmConfigPdv::ValorControleCentral(QWidget* controle, QChar tipo) {
    if (auto* c = qobject_cast<QCheckBox*>(controle)) {
        if (tipo == QLatin1Char('S')) return c->isChecked() ? QStringLiteral("S") : QStringLiteral("N");
        return c->isChecked() ? QStringLiteral("1") : QStringLiteral("0");
    }
    if (auto* s = qobject_cast<QSpinBox*>(controle)) return QString::number(s->value());
    if (auto* s = qobject_cast<QDoubleSpinBox*>(controle)) return Configuracao::TextoDecimalInvariante(s->value());
    if (auto* e = qobject_cast<QLineEdit*>(controle)) return e->text();
    if (auto* m = qobject_cast<QPlainTextEdit*>(controle)) return m->toPlainText();
    if (qobject_cast<QComboBox*>(controle)) return ValorColuna(controle);
    throw EArgumentException(QStringLiteral("Controle de configuracao nao suportado: ") + controle->objectName());
}

// Counterpart of ValorControleCentral for record columns, where a check box is written as "S" or
// "N" with no type to consult.
QString TFrmConfigPdv::ValorColuna(QWidget* controle) {
    if (auto* c = qobject_cast<QCheckBox*>(controle)) return c->isChecked() ? QStringLiteral("S") : QStringLiteral("N");
    if (auto* s = qobject_cast<QSpinBox*>(controle)) return QString::number(s->value());
    if (auto* s = qobject_cast<QDoubleSpinBox*>(controle)) return Configuracao::TextoDecimalInvariante(s->value());
    if (auto* e = qobject_cast<QLineEdit*>(controle)) return e->text();
    if (auto* l = qobject_cast<QComboBox*>(controle)) {
        if (l->isEditable()) {
            // Typing into an editable list does not move its current index, so currentData could
            // still belong to the item chosen before. Looking the visible text up again gives the
            // value of a matching caption, or the typed text itself when no caption matches.
            const int i = l->findText(l->currentText());
            return i >= 0 ? l->itemData(i).toString() : l->currentText();
        }
        // An item without data falls back to its caption.
        return l->currentData().isValid() ? l->currentData().toString() : l->currentText();
    }
    throw EArgumentException(QStringLiteral("Controle de configuracao nao suportado: ") + controle->objectName());
}

// Lists are matched by stored value, not by caption. Unlike ColocarValor, a check box here is
// ticked by "S" alone; a stored "1" leaves it clear.
void TFrmConfigPdv::ColocarValorColuna(QWidget* controle, const QString& valor) {
    if (auto* l = qobject_cast<QComboBox*>(controle)) {
        int i = l->findData(valor);
        if (i < 0 && l->isEditable()) {
            l->setEditText(valor);
            return;
        }
        if (i < 0) {
            // A stored value the list does not offer stays visible as it is.
            l->addItem(valor, valor);
            // For example, a stored "4800" in a list offering 9600 and 115200 becomes a third item
            // at index 2. Loading again finds it with findData, so it is not added twice.
            i = l->count() - 1;
        }
        l->setCurrentIndex(i);
        return;
    }
    if (auto* c = qobject_cast<QCheckBox*>(controle)) {
        c->setChecked(valor.trimmed().compare(QLatin1String("S"), Qt::CaseInsensitive) == 0);
        return;
    }
    if (auto* s = qobject_cast<QSpinBox*>(controle)) {
        s->setValue(valor.trimmed().toInt());
        return;
    }
    // Line edits, memos and decimal boxes share the code of ColocarValor. That method sends combo
    // boxes back here, but they have returned above, so the two cannot call each other endlessly.
    ColocarValor(controle, QLatin1Char('S'), valor);
}

// ---- loading ----

void TFrmConfigPdv::CarregarRegistros() {
    // Both records are read in one transaction and receive the secrets object. This runs in the
    // constructor, before any control exists; the values reach the controls later, through
    // CarregarColunas.
    FPersistencia->ExecutarLeitura([this](BancoDados::TTransacao& tx) {
        FEmpresa.Carregar(tx, &FSegredos);
        Rastrear(QStringLiteral("CONFIG_EMPRESA_ABERTA"));
        FTerminal.Carregar(tx, &FSegredos);
        Rastrear(QStringLiteral("CONFIG_TERMINAL_ABERTO"));
    });
}

void TFrmConfigPdv::CarregarColunas() {
    // Walks the bindings collected by Coluna. The writes fire change signals, so FCarregando must
    // be set by now or each value would be written back to its record and reported as an edit.
    for (const TLigacaoColuna& l : FLigacoes)
        ColocarValorColuna(l.Controle, l.Registro->Valor(l.Coluna));
    // The hint appears while the field is empty and asks for the secret to be typed again. The
    // cast skips a column that has no line edit on the window.
    for (const QString& coluna : FTerminal.SegredosIlegiveis())
        if (auto* e = qobject_cast<QLineEdit*>(Campo(QStringLiteral("ter") + coluna)))
            e->setPlaceholderText(QStringLiteral("Informe novamente: o valor gravado nao abre nesta instalacao"));
}

void TFrmConfigPdv::CarregarParametrosPedidos() {
    // Only the reads happen inside the transaction; the widgets are filled after it has ended. The
    // values read stay in FParametrosCarregados.
    FPersistencia->ExecutarLeitura([this](BancoDados::TTransacao& tx) {
        FParametrosCarregados = LerParametrosPedidos(tx);
        FExcecoes.Carregar(tx);
    });
    static_cast<QLineEdit*>(Campo(QStringLiteral("edtProdutoServico")))->setText(FParametrosCarregados.Produto);
    static_cast<QLineEdit*>(Campo(QStringLiteral("edtPercentualServico")))->setText(FParametrosCarregados.Percentual);
    static_cast<QLineEdit*>(Campo(QStringLiteral("edtTaxaEntrega")))->setText(FParametrosCarregados.Taxa);
    PreencherExcecoes();
}

void TFrmConfigPdv::PreencherExcecoes() {
    // Row i of the grid shows item i of FExcecoes, so both must keep the same order. Setting the
    // row count first drops surplus rows of an earlier fill, and the grid owns the items it is
    // given.
    FGradeExcecoes->setRowCount(int(FExcecoes.Itens().size()));
    for (int i = 0; i < int(FExcecoes.Itens().size()); ++i) {
        const TProdutoIsento& p = FExcecoes.Itens()[size_t(i)];
        FGradeExcecoes->setItem(i, 0, new QTableWidgetItem(QString::number(p.Produto)));
        FGradeExcecoes->setItem(i, 1, new QTableWidgetItem(p.Descricao));
    }
}

void TFrmConfigPdv::CarregarNumeracaoMigracao() {
    // The counter is identified by the digits of the company's CNPJ, the fiscal environment and
    // the terminal number, so FEmpresa and FTerminal must have been read before this runs.
    const TIdentidadeNumeracao identidade{Fiscal::NFe::ApenasNumeros(FEmpresa.Valor(QStringLiteral("CNPJ"))),
                                          AmbienteNumeracao(FTerminal.Valor(QStringLiteral("NFE_WS_TIPO_AMBIENTE"))),
                                          FTerminalConfigurado};
    FPersistencia->ExecutarLeitura([&](BancoDados::TTransacao& tx) {
        // The namespace is spelled out because the member function of the same name would
        // otherwise hide the free function.
        FNumeracao =
            Composicao::CarregarNumeracaoMigracao(tx, identidade, FTerminalConfigurado, FConfig.PDV().NumeroNFCe());
    });
    // Set after the read has returned; an exception from the read leaves the flag untouched.
    FNumeracaoCarregada = true;
    static_cast<QLineEdit*>(Campo(QStringLiteral("edtUltimoNumeroNFCe")))
        ->setText(QString::number(FNumeracao.NumeroInicial));
    static_cast<QLabel*>(Campo(QStringLiteral("lblIdentidadeNumeracao")))->setText(FNumeracao.LinhaIdentidade());
}

void TFrmConfigPdv::CarregarValoresCentral() {
    // The previous state is remembered and put back at the end, because showEvent calls this with
    // the guard already set and still has work to do under it.
    const bool carregando = FCarregando;
    FCarregando = true;
    if (!FSomenteBackup) CarregarParametrosPedidos();
    FValoresOriginais.clear();
    FCalendarioAlterado = false;
    // Kept trimmed, as the logo path that was stored when loading began.
    FLogomarcaOriginal = FTerminal.Valor(QStringLiteral("LOGOMARCA")).trimmed();
    CarregarColunas();
    for (const TDefinicaoConfigPDV& d : FCatalogo) {
        QWidget* controle = ControleDe(d);
        // Catches a catalogue entry without a control before its null pointer is used.
        if (!controle) throw EArgumentException(QStringLiteral("Opcao ausente da central: ") + d.Chave);
        ColocarValor(controle, d.Tipo, FConfig.ReadString(d.Secao, d.Chave, d.Padrao));
        if (d.SomenteLeitura) controle->setEnabled(false);
        // The snapshot is read back from the control rather than taken from the stored text, so
        // rounding and range limits are already in it. A stored 500 in a box that ends at 99 is
        // recorded as 99 and does not look like an edit.
        FValoresOriginais.insert(d.Identificador(), d.Normalizar(ValorControleCentral(controle, d.Tipo)));
    }
    // Fixed on this terminal whatever is stored.
    static_cast<QCheckBox*>(Campo(QStringLiteral("cfgPDVControlePorta")))->setChecked(true);
    // The snapshot of these two options was taken in the loop above, so FValoresOriginais still
    // holds what was stored and not the forced value.
    static_cast<QSpinBox*>(Campo(QStringLiteral("cfgPDVLinhasBuffer")))->setValue(0);
    // The numbering fields are filled in the full window only; both restricted modes skip them.
    if (!FSomenteBackup && !FSomentePedidos) CarregarNumeracaoMigracao();
    FCarregado = true;
    // Must be cleared before AtualizarEstadoControles runs, since the initial load button is
    // enabled only while nothing is pending.
    FAlterada = false;
    lblEstado->setText(QStringLiteral("Alterações aplicadas somente após salvar."));
    FCarregando = carregando;
    AtualizarEstadoControles();
    lblTerminal->setText(
        QStringLiteral("Terminal %1\r\nConfiguracoes deste caixa").arg(FTerminalConfigurado, 3, 10, QLatin1Char('0')));
}

void TFrmConfigPdv::showEvent(QShowEvent* e) {
    TFrmBasicoBranco::showEvent(e);
    // Loading happens on the first show only. Hiding the window and showing it again would
    // otherwise overwrite edits that were not yet saved.
    if (FMostrada) return;
    FMostrada = true;
    Rastrear(QStringLiteral("CONFIG_SHOW"));
    setWindowTitle(QStringLiteral("Central de configuracoes"));
    if (const QScreen* tela = screen()) {
        // Leaves 8 pixels free on each side: an available area of 1920 x 1040 gives a window of
        // 1904 x 1024.
        const QRect area = tela->availableGeometry().adjusted(8, 8, -8, -8);
        setGeometry(area);
    }
    // Set before the terminal number is written below, because that field's change signal would
    // otherwise mark the window as altered.
    FCarregando = true;
    // Shift control cannot change while a shift is open.
    Campo(QStringLiteral("terCONTROLAR_TURNO"))
        ->setEnabled(!(FTerminal.Valor(QStringLiteral("CONTROLAR_TURNO")) == QLatin1String("S") &&
                       FContexto.TurnoAberto && FContexto.TurnoAberto()));
    static_cast<QLineEdit*>(Campo(QStringLiteral("edtNumeroTerminal")))->setText(QString::number(FTerminalConfigurado));
    AtualizarSerie();
    Rastrear(QStringLiteral("CONFIG_FOCO"));
    try {
        CarregarValoresCentral();
        Rastrear(QStringLiteral("CONFIG_CAMPOS_CARREGADOS"));
    } catch (const Kestro::Exception& ex) {
        // A failed load releases the guard, reports the message and leaves before a section is
        // chosen. FCarregado is not set in this case.
        FCarregando = false;
        FContexto.Interacao.Erro(ex.Mensagem());
        return;
    }
    // Called directly because the serial number's own change handler does nothing while
    // FCarregando is set.
    ConsultarCertificado();
    FCarregando = false;
    if (!FTerminal.SegredosIlegiveis().isEmpty())
        FContexto.Interacao.Aviso(QStringLiteral("Configuracoes do terminal"),
                                  Configuracao::TSegredosBanco::MensagemSegredoIndisponivel());
    if (FSomenteBackup || FSomentePedidos) {
        lstSecoes->setEnabled(!FSomenteBackup && !FSomentePedidos);
        edtBuscaConfiguracao->setEnabled(false);
        chkOpcoesAvancadas->setVisible(false);
        lblDescricaoTela->setText(FSomenteBackup ? QStringLiteral("Copias de seguranca")
                                                 : QStringLiteral("Pedidos, mesas e delivery"));
        // Section 7 is the backup page and section 8 the orders page, by their position in
        // kSecoes.
        MostrarSecao(FSomenteBackup ? 7 : 8);
    } else {
        MostrarSecao(0);
    }
    Rastrear(QStringLiteral("CONFIG_SECAO_MOSTRADA"));
    Rastrear(QStringLiteral("CONFIG_DIMENSIONADA"));
}

void TFrmConfigPdv::RestringirAoBackup() { FSomenteBackup = true; }

void TFrmConfigPdv::RestringirAosPedidos() { FSomentePedidos = true; }

// ---- sections and groups ----

int TFrmConfigPdv::SecaoAtual() const { return FPaginas->currentIndex(); }

// Common way to change page for the side list, the search and the first show. It keeps the list
// row, the bold entry, the page and the title on the same index. The restricted modes redirect the
// request first, and an index outside the sections is ignored.
void TFrmConfigPdv::MostrarSecao(int secao) {
    // Orders mode also lets section 5 through, because the "Comprovantes" group with its receipt
    // options sits there.
    if (FSomenteBackup)
        secao = 7;
    else if (FSomentePedidos && secao != 5)
        secao = 8;
    if (secao < 0 || secao >= QuantidadeSecoes) return;
    for (int i = 0; i < lstSecoes->count(); ++i) {
        QFont f = lstSecoes->item(i)->font();
        f.setBold(i == secao);
        lstSecoes->item(i)->setFont(f);
    }
    {
        // Without the blocker the list would report the new row and call MostrarSecao again, as
        // the page has not been switched yet at this point.
        const QSignalBlocker bloqueio(lstSecoes);
        lstSecoes->setCurrentRow(secao);
    }
    FPaginas->setCurrentIndex(secao);
    // Indexed by section number, so the order must follow kSecoes and the page numbers used in
    // CriarSecoes.
    static const char* titulos[] = {"Empresa",
                                    "Caixa e venda",
                                    "Aparência e operação",
                                    "NFC-e",
                                    "Pagamentos",
                                    "Equipamentos",
                                    "Conexões e integrações",
                                    "Backup e diagnóstico",
                                    "Pedidos, mesas e delivery"};
    lblTituloSecao->setText(QString::fromUtf8(titulos[secao]));
    AtualizarAvancadas();
}

void TFrmConfigPdv::AtualizarAvancadas() {
    // These are compared with the group titles exactly, accents included. A title changed in
    // CriarSecoes must be changed here too, or the group disappears in orders mode.
    static const QStringList gruposPedidos = {
        QStringLiteral("Pedidos e mesas"), QStringLiteral("Impressoras de pedidos"), QStringLiteral("Comprovantes"),
        QStringLiteral("Restaurante e Delivery"), QStringLiteral("Produtos isentos da taxa de servico")};
    for (const TGrupo& g : FGrupos) {
        bool visivel = !g.Avancado || chkOpcoesAvancadas->isChecked();
        // In the restricted modes the title alone decides, so the advanced box has no influence
        // there.
        if (FSomenteBackup) visivel = g.Caixa->title() == QStringLiteral("Cópias de segurança");
        if (FSomentePedidos) visivel = gruposPedidos.contains(g.Caixa->title());
        g.Caixa->setVisible(visivel);
    }
    if (FSomentePedidos) {
        // Only the receipt settings of the orders stay editable in "Comprovantes".
        auto* comprovantes = findChild<QGroupBox*>(QStringLiteral("grpComprovantes"));
        // Grupo derives the name grpComprovantes from the group's title. Labels and unnamed
        // children are left alone, so captions do not turn grey along with the locked fields.
        for (QWidget* w : comprovantes->findChildren<QWidget*>())
            if (!w->objectName().isEmpty() && !qobject_cast<QLabel*>(w))
                w->setEnabled(w->objectName() == QLatin1String("cfgPDVImprimirLogo") ||
                              w->objectName() == QLatin1String("cfgPDVCortarPapelEntreVias") ||
                              w->objectName() == QLatin1String("cfgPDVCorteParcial"));
    }
}

// Gives -1 for a widget outside the section pages, such as the search field.
int TFrmConfigPdv::SecaoDe(QWidget* controle) const {
    for (int i = 0; i < QuantidadeSecoes; ++i)
        if (FSecoes[size_t(i)].Rolagem->isAncestorOf(controle)) return i;
    return -1;
}

void TFrmConfigPdv::Revelar(QWidget* controle) {
    const int secao = SecaoDe(controle);
    if (secao < 0) return;
    // Ticking the box makes hidden groups visible through its toggled signal. That has to come
    // before the position is measured, since a hidden group takes no room in the layout.
    for (const TGrupo& g : FGrupos)
        if (g.Avancado && g.Caixa->isAncestorOf(controle) && !chkOpcoesAvancadas->isChecked())
            chkOpcoesAvancadas->setChecked(true);
    MostrarSecao(secao);
    QScrollArea* rolagem = FSecoes[size_t(secao)].Rolagem;
    // Brings the page to its proper size first, so that the position mapped below reflects the
    // groups now visible.
    rolagem->widget()->adjustSize();
    const QPoint topo = controle->mapTo(rolagem->widget(), QPoint(0, 0));
    // Keeps 24 pixels above the control: one at 300 scrolls to 276, and one at 10 scrolls to 0
    // rather than to a negative value.
    rolagem->verticalScrollBar()->setValue(std::max(0, topo.y() - 24));
}

// ---- search ----

void TFrmConfigPdv::Buscar(const QString& texto) {
    // Runs on each change of the search text and stops at the first hit, trying catalogue options,
    // then the widgets on the pages, then the section names. The restricted modes must not leave
    // their pages, so they do not search.
    if (FSomenteBackup || FSomentePedidos) return;
    const QString procurado = SemAcentos(texto.trimmed());
    if (procurado.isEmpty()) return;
    for (const TDefinicaoConfigPDV& d : FCatalogo)
        if (Contem(d.Rotulo + u' ' + d.Chave, procurado)) {
            // A catalogue hit may lie in an advanced group; Revelar then ticks the advanced box to
            // show it.
            Revelar(ControleDe(d));
            return;
        }
    for (int i = 0; i < QuantidadeSecoes; ++i) {
        const QWidget* conteudo = FSecoes[size_t(i)].Rolagem->widget();
        for (QWidget* w : conteudo->findChildren<QWidget*>()) {
            bool visivel = true;
            // In this second pass, controls inside an advanced group count as hidden while the box
            // is clear, so the search does not open them.
            for (const TGrupo& g : FGrupos)
                if (g.Caixa->isAncestorOf(w) && g.Avancado && !chkOpcoesAvancadas->isChecked()) visivel = false;
            if (!visivel) continue;
            const auto* rotulo = qobject_cast<QLabel*>(w);
            const auto* caixa = qobject_cast<QAbstractButton*>(w);
            // Labels are matched by their text, other widgets by tooltip, object name and button
            // text. A group box is found through its name, which Grupo builds from the title.
            const bool acha =
                rotulo ? Contem(rotulo->text(), procurado)
                       : Contem(w->toolTip() + u' ' + w->objectName() + (caixa ? u' ' + caixa->text() : QString()),
                                procurado);
            if (acha) {
                Revelar(w);
                return;
            }
        }
    }
    for (int i = 0; i < lstSecoes->count(); ++i)
        if (Contem(lstSecoes->item(i)->text(), procurado)) {
            MostrarSecao(i);
            return;
        }
}

// ---- change tracking and rules ----

void TFrmConfigPdv::CentralAlterada(QWidget* origem) {
    // Receives changes from catalogue, column and separate fields. It applies the rules that tie
    // options together, marks the window as altered and refreshes the enabled states, in that
    // order, since the states depend on FAlterada.
    if (FCarregando) return;
    FCarregando = true; // the automatic changes below are not the operator's
    const QString nome = origem->objectName();
    // The web service and the back office integration exclude each other: ticking one clears the
    // other, while clearing one leaves the other as it is.
    if (nome == QLatin1String("ckIntegracaoWS") && Marcado(nome))
        static_cast<QCheckBox*>(Campo(QStringLiteral("cfgINTEGRACAOIntegracaoRetaguarda")))->setChecked(false);
    if (nome == QLatin1String("cfgINTEGRACAOIntegracaoRetaguarda") && Marcado(nome))
        static_cast<QCheckBox*>(Campo(QStringLiteral("ckIntegracaoWS")))->setChecked(false);
    if (nome.startsWith(QLatin1String("cfgCALENDARIOFISCAL")) &&
        nome != QLatin1String("cfgCALENDARIOFISCALConfirmado")) {
        // An edited calendar field withdraws the confirmation, so the operator has to confirm the
        // new contents. Ticking the confirmation itself does not count as a calendar change.
        FCalendarioAlterado = true;
        static_cast<QCheckBox*>(Campo(QStringLiteral("cfgCALENDARIOFISCALConfirmado")))->setChecked(false);
    }
    if (nome == QLatin1String("terTEF_SITEF") && Marcado(nome))
        for (const char* c : {"TEF_TEFDISC", "TEF_TEFDIAL", "TEF_HIPERTEF"}) {
            // The record is written directly because the column handlers return early while
            // FCarregando is set. Clearing the check box alone would leave "S" in the record.
            FTerminal.DefinirValor(QString::fromLatin1(c), QStringLiteral("N"));
            // Not every one of these columns has a check box on the window, hence the test before
            // it is cleared.
            if (auto* caixa = qobject_cast<QCheckBox*>(Campo(QStringLiteral("ter") + QString::fromLatin1(c))))
                caixa->setChecked(false);
        }
    FCarregando = false;
    FAlterada = true;
    AtualizarEstadoControles();
    lblEstado->setText(QStringLiteral("Alteracoes pendentes - salvar ou cancelar."));
}

// Derives the enabled states from the current ticks, so it can be called again after any change.
// It runs after loading, after edits and when the grid selection moves.
void TFrmConfigPdv::AtualizarEstadoControles() {
    const bool ws = Marcado(QStringLiteral("ckIntegracaoWS"));
    const bool retaguarda = Marcado(QStringLiteral("cfgINTEGRACAOIntegracaoRetaguarda"));
    Campo(QStringLiteral("EdtIntegracaoWSPorta"))->setEnabled(ws);
    Campo(QStringLiteral("cfgINTEGRACAOBloqueiaMenusComando"))->setEnabled(ws);
    Campo(QStringLiteral("cfgPDVPerguntaEmitirCupomFiscal"))->setEnabled(!ws);
    // The initial load waits until pending changes have been saved or dropped, because it needs
    // the integration ticked and FAlterada clear.
    Campo(QStringLiteral("btnCargaInicialRetaguarda"))->setEnabled(retaguarda && !FAlterada);
    // Disabling a group box disables what is inside it. With the back office integration on, the
    // company section is locked except for its origin note and the logo.
    for (const TGrupo& g : FGrupos)
        if (g.Secao == 0 && g.Caixa->title() != QLatin1String("Origem dos dados") &&
            g.Caixa->title() != QLatin1String("Identidade visual"))
            g.Caixa->setEnabled(!retaguarda);
    static_cast<QLabel*>(Campo(QStringLiteral("lblOrigemDados")))
        ->setText(retaguarda
                      ? QStringLiteral("Dados mantidos pela retaguarda. Edicao local bloqueada enquanto a integracao "
                                       "estiver habilitada.")
                      : QStringLiteral("Sem integracao de entrada com a retaguarda. Dados da empresa editaveis neste "
                                       "terminal."));
    Campo(QStringLiteral("terTEF_TEFDIAL"))->setEnabled(!Marcado(QStringLiteral("terTEF_SITEF")));
    Campo(QStringLiteral("btnRemoverExcecao"))
        ->setEnabled(FGradeExcecoes->currentRow() >= 0 && FGradeExcecoes->rowCount() > 0);
}

void TFrmConfigPdv::AtualizarSerie() {
    // Follows the number typed in the field, not the terminal number the window was opened for.
    static_cast<QLabel*>(Campo(QStringLiteral("lblSerieNFCe")))
        ->setText(RotuloSerieNFCe(Texto(QStringLiteral("edtNumeroTerminal"))));
}

// ---- certificate ----

void TFrmConfigPdv::ConsultarCertificado() {
    auto* validade = static_cast<QLineEdit*>(Campo(QStringLiteral("edtValidadeCertificado")));
    auto* cnpj = static_cast<QLineEdit*>(Campo(QStringLiteral("edtCNPJCertificado")));
    auto* titular = static_cast<QLineEdit*>(Campo(QStringLiteral("edtTitularCertificado")));
    // The fields are emptied first so that details of an earlier certificate do not stay beside a
    // new serial number.
    validade->clear();
    cnpj->clear();
    titular->clear();
    const QString serie = FTerminal.Valor(QStringLiteral("NFE_CERTIFICADO_NUMERO")).trimmed();
    // With no serial number stored, or no way to list certificates, the three fields stay empty
    // and no message is shown.
    if (serie.isEmpty() || !FContexto.ListarCertificados) return;
    try {
        for (const TDetalhesCertificadoCentral& c :
             FContexto.ListarCertificados(FTerminal.Valor(QStringLiteral("NFE_CERTIFICADO_SENHA")))) {
            // Serial numbers are compared without outer spaces and without regard to case. The
            // first match fills the fields and ends the search.
            if (c.NumeroSerie.trimmed().compare(serie, Qt::CaseInsensitive) != 0) continue;
            if (c.Validade.isValid()) validade->setText(c.Validade.toString(QStringLiteral("dd/MM/yyyy")));
            titular->setText(c.Titular);
            cnpj->setText(Infraestrutura::FormatarCPFCNPJExibicao(Fiscal::NFe::ApenasNumeros(c.CNPJ)));
            return;
        }
        titular->setText(QStringLiteral("Certificado nao encontrado neste computador"));
    } catch (const std::exception&) {
        // The failure is shown in the holder field instead of being thrown, since this runs from a
        // text change and while the window is opening.
        titular->setText(QStringLiteral("Nao foi possivel consultar o certificado"));
    }
}

void TFrmConfigPdv::SelecionarCertificado() {
    if (!FContexto.ListarCertificados)
        throw EInvalidOpException(QStringLiteral("Selecao de certificado indisponivel nesta versao"));
    const auto certificados = FContexto.ListarCertificados(FTerminal.Valor(QStringLiteral("NFE_CERTIFICADO_SENHA")));
    if (certificados.empty()) {
        FContexto.Interacao.Aviso(
            QStringLiteral("Certificado digital"),
            QStringLiteral("Nenhum certificado da pasta de certificados abre com a senha informada. "
                           "Confira a senha do certificado e a pasta CERTIFICADOS do PDV."));
        return;
    }
    QStringList opcoes;
    // The lines are built in the order of the list, so the chosen index also points to the
    // certificate. Passing the five texts in one arg call keeps a "%1" inside a holder's name from
    // being replaced.
    for (const TDetalhesCertificadoCentral& c : certificados)
        opcoes << QStringLiteral("%1 | %2 | CNPJ %3 | validade %4 | %5")
                      .arg(c.NumeroSerie, c.Titular,
                           Infraestrutura::FormatarCPFCNPJExibicao(Fiscal::NFe::ApenasNumeros(c.CNPJ)),
                           c.Validade.toString(QStringLiteral("dd/MM/yyyy")), c.Tipo);
    int indice = 0;
    // A cancelled choice or an index outside the list leaves the current certificate as it was.
    if (!FContexto.Interacao.Selecionar(QStringLiteral("Certificado digital"),
                                        QStringLiteral("Selecione o certificado do emitente"), opcoes, indice) ||
        indice < 0 || indice >= int(certificados.size()))
        return;
    // Writing to the field is enough: its change handlers store the serial in FTerminal, mark the
    // window as altered and look up the certificate's details.
    static_cast<QLineEdit*>(Campo(QStringLiteral("terNFE_CERTIFICADO_NUMERO")))
        ->setText(certificados[size_t(indice)].NumeroSerie);
}

} // namespace Kestro::PDV::Composicao
