#pragma once
// Values of a structured message: colour theme, button, critical confirmation
// request and the message itself. Plain values, no window or thread involved.
#include <QColor>
#include <QString>
#include <QVector>

#include "foundation/messages/Tipos.h"

namespace Kestro::Mensagens {

// Colours of a message window. A theme with Ativo false leaves the window's own colours.
struct TTemaMensagem {
    bool Ativo = false;
    QColor Fundo;       // window, panels and details memo
    QColor Texto;       // labels and memo
    QColor Botao;       // button fill
    QColor TextoBotao;  // button text
    QColor Destrutivo;  // destructive button fill; also input errors
    QColor Foco;        // focus ring
    QString Fonte;      // font family; empty keeps the window's

    // Light preset over the system palette; Escuro replaces its five colours.
    static TTemaMensagem Claro();
    static TTemaMensagem Escuro();
};

// One button of a structured message. Atalho is a Qt key code (0 = none).
struct TBotaoMensagem {
    QString Texto;
    TModalResult Resultado = mrNone;
    bool Padrao = false;
    bool Cancelar = false;
    bool Destrutivo = false;
    bool Habilitado = true;
    int Atalho = 0;
    bool ExibirIcone = false;
    TTipoMensagem Icone = tmAviso;

    static TBotaoMensagem Criar(const QString& texto, TModalResult resultado, bool padrao = false,
                                bool cancelar = false);
};

// Request of TMensagemControl::ShowConfirmacaoCritica.
struct TConfirmacaoCritica {
    QString Titulo;
    QString Descricao;
    QString Acao;                // caption of the confirming button
    QString PalavraConfirmacao;  // when set, must be typed exactly after confirming
    bool ExigirJustificativa = false;

    static TConfirmacaoCritica Criar(const QString& titulo, const QString& descricao, const QString& acao);
};

struct TMensagem {
    TTemaMensagem Tema;
    TTipoMensagem Tipo = tmInformacao;
    QString Titulo;
    QString Descricao;
    QString Orientacao;
    QString Detalhes;
    QString Codigo;
    bool PermitirCopiar = true;
    bool RegistrarNoHistorico = true;
    QVector<TBotaoMensagem> Botoes;  // at most three, the first drawn rightmost; none = one "OK"
    int SegundosLimite = 0;          // automatic answer after this many seconds (0 = none)
    TModalResult ResultadoLimite = mrNone;
    QString ChavePreferencia;        // key of "Nao mostrar novamente" (empty = no such option)

    static TMensagem Criar(TTipoMensagem tipo, const QString& titulo, const QString& descricao);
    void AdicionarBotao(const TBotaoMensagem& botao);
    // Raises EArgumentException on the first broken rule.
    void Validar() const;
    // Support text: title, reference code, description, guidance and details (CR LF lines).
    QString TextoDiagnostico() const;
};

} // namespace Kestro::Mensagens
