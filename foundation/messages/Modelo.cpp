/*
 * Builds the message values and checks a message's rules. The factories set just the fields given
 * to them and leave the rest at their defaults. Validar reads the message without changing it and
 * throws through Recusar at the first broken rule, so the order of its checks decides which error
 * a caller sees. TextoDiagnostico joins the same fields into plain text.
 */
#include "foundation/messages/Modelo.h"

#include <QGuiApplication>
#include <QPalette>

#include "foundation/messages/Excecoes.h"

namespace Kestro::Mensagens {

namespace {

// Without an application object there is no application palette to read, so one derived from white
// stands in.
QPalette PaletaSistema() {
    return qGuiApp ? QGuiApplication::palette() : QPalette(Qt::white);
}

[[noreturn]] void Recusar(const char* mensagem) {
    throw EArgumentException(QString::fromUtf8(mensagem));
}

} // namespace

TTemaMensagem TTemaMensagem::Claro() {
    const QPalette p = PaletaSistema();
    TTemaMensagem t;
    t.Ativo = true;
    t.Fundo = p.color(QPalette::Active, QPalette::Window);
    t.Texto = p.color(QPalette::Active, QPalette::WindowText);
    t.Botao = QColor(22, 106, 184);
    t.TextoBotao = QColor(Qt::white);
    t.Destrutivo = QColor(184, 50, 58);
    t.Foco = p.color(QPalette::Active, QPalette::Highlight);
    t.Fonte = QStringLiteral("Segoe UI");
    return t;
}

TTemaMensagem TTemaMensagem::Escuro() {
    // Starting from Claro carries over Ativo, the button text colour and the font, which are not
    // set again here.
    TTemaMensagem t = Claro();
    t.Fundo = QColor(40, 40, 40);
    t.Texto = QColor(240, 240, 240);
    t.Botao = QColor(13, 79, 147);
    t.Destrutivo = QColor(160, 38, 54);
    t.Foco = QColor(128, 208, 255);
    return t;
}

TBotaoMensagem TBotaoMensagem::Criar(const QString& texto, TModalResult resultado, bool padrao, bool cancelar) {
    TBotaoMensagem b;
    b.Texto = texto;
    b.Resultado = resultado;
    b.Padrao = padrao;
    b.Cancelar = cancelar;
    return b;
}

TConfirmacaoCritica TConfirmacaoCritica::Criar(const QString& titulo, const QString& descricao, const QString& acao) {
    TConfirmacaoCritica c;
    c.Titulo = titulo;
    c.Descricao = descricao;
    c.Acao = acao;
    return c;
}

TMensagem TMensagem::Criar(TTipoMensagem tipo, const QString& titulo, const QString& descricao) {
    TMensagem m;
    m.Tipo = tipo;
    m.Titulo = titulo;
    m.Descricao = descricao;
    return m;
}

void TMensagem::AdicionarBotao(const TBotaoMensagem& botao) { Botoes.append(botao); }

void TMensagem::Validar() const {
    if (Botoes.size() > 3) Recusar("O dialogo admite ate tres acoes.");
    if (Tipo == tmAguardar) Recusar("Use a API de esperas para progresso.");
    if (SegundosLimite < 0 || SegundosLimite > 86400) Recusar("Prazo deve estar entre zero e 86400 segundos.");
    // A time limit answers by itself, so it must point at an enabled, non-destructive button with
    // the same result: a 30-second limit ending in mrCancel needs such an mrCancel button. An
    // empty button list is therefore refused with any limit.
    if (SegundosLimite > 0) {
        bool temAcao = false;
        for (const auto& b : Botoes)
            if (b.Resultado == ResultadoLimite && b.Habilitado && !b.Destrutivo) temAcao = true;
        if (!temAcao) Recusar("O prazo precisa de uma acao habilitada e nao destrutiva.");
    }
    if (!ChavePreferencia.isEmpty()) {
        // A message that can be suppressed may not ask for a decision: only notices, information
        // and success qualify, with no button or a single enabled, non-destructive mrOk.
        if ((Tipo != tmAviso && Tipo != tmInformacao && Tipo != tmSucesso) || Botoes.size() > 1)
            Recusar("Preferencia admite somente mensagens informativas.");
        if (Botoes.size() == 1) {
            const auto& b = Botoes.first();
            if (b.Resultado != mrOk || b.Destrutivo || !b.Habilitado) Recusar("Preferencia exige acao Entendido.");
        }
    }
    for (int i = 0; i < Botoes.size(); ++i) {
        const auto& b = Botoes[i];
        // A caption of blanks counts as empty, and mrNone is refused because it means no answer.
        if (b.Texto.trimmed().isEmpty() || b.Resultado == mrNone) Recusar("Botao precisa de texto e resultado.");
        if ((b.Padrao || b.Cancelar) && !b.Habilitado) Recusar("Botao padrao ou cancelar precisa estar habilitado.");
        // Comparing with earlier buttons only covers each pair once: for three buttons, 1 with 0,
        // 2 with 0 and 2 with 1. Distinct results let an answer identify its button. Atalho 0
        // means no shortcut and may repeat.
        for (int j = 0; j < i; ++j) {
            if (b.Atalho != 0 && b.Atalho == Botoes[j].Atalho) Recusar("Atalhos dos botoes precisam ser distintos.");
            if (b.Resultado == Botoes[j].Resultado) Recusar("Resultados dos botoes precisam ser distintos.");
        }
    }
    // An empty list passes; otherwise at least one button must be usable, or the operator could
    // not answer.
    if (!Botoes.isEmpty()) {
        bool algumHabilitado = false;
        for (const auto& b : Botoes) algumHabilitado = algumHabilitado || b.Habilitado;
        if (!algumHabilitado) Recusar("Ao menos uma acao deve estar habilitada.");
    }
    // Counted separately, so one button may be both default and cancel.
    int padroes = 0, cancelamentos = 0;
    for (const auto& b : Botoes) {
        padroes += b.Padrao ? 1 : 0;
        cancelamentos += b.Cancelar ? 1 : 0;
    }
    if (padroes > 1 || cancelamentos > 1) Recusar("Somente um botao padrao e um cancelar sao permitidos.");
}

QString TMensagem::TextoDiagnostico() const {
    const QString crlf = QStringLiteral("\r\n");
    QString t = Titulo;
    if (!Codigo.isEmpty()) t += crlf + QStringLiteral("Referencia: ") + Codigo;
    // Each block brings its own leading blank line, so an empty guidance or details field leaves
    // no gap. The reference code instead sits directly under the title.
    t += crlf + crlf + Descricao;
    if (!Orientacao.isEmpty()) t += crlf + crlf + Orientacao;
    if (!Detalhes.isEmpty()) t += crlf + crlf + QStringLiteral("Detalhes:") + crlf + Detalhes;
    return t;
}

} // namespace Kestro::Mensagens
